#pragma once

#include <QString>

// Headless mode has no global settings dialog. At a first start, when Globalset holds no row,
// this writes one whose folders lie under the program folder (torrents, torrents/DownBack, bt,
// promo; created) and says so. Returns 1 when a row was written, 0 when one exists already or
// the table cannot be written.
int WriteDefaultGlobalSettings();
