#pragma once

#include <QString>

// The manual entry: a chosen, dropped or handed-over file or folder enters the pipeline.
void MakeTorrentFromPath(const QString& path);

// Blocks until every processing worker started so far has ended (headless --once, tests).
void WaitForWorkers();
