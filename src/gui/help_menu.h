#pragma once

#include "config/run_config.h"

#include <QString>

class QWidget;

// The commands of the help menu.

// Opens 使用说明.txt of the program folder with the desktop's viewer; a missing file is first
// written from the copy built into the program.
void OpenUsageNotes();
// Opens the first configured publishing site in the browser; nothing without sites.
void OpenFirstSite(const RunConfig& config);
// Checks the update server for a newer version and tells the operator (blocks for at most the
// check's time-outs).
void CheckLatestVersion(QWidget* parent);
// Opens the author's contact page (ContactPage of tesspar.ini); nothing when it is not set.
void OpenContactPage();

// The address a site domain or a contact setting opens: http:// is added unless it names http
// or https itself.
QString BrowserAddress(const QString& text);
