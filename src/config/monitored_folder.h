#pragma once

#include <QString>

// The work record of one monitored folder, and of one item handed to a worker.
struct MonitoredFolder {
    QString itemName;    // relative to the folder; empty for a whole folder given by hand
    QString folder;      // the monitored folder
    QString copyToPath;  // destination root; may be empty
    QString filter;      // pieces joined with "|"; "无" is read as empty
    int copyMode = 0;    // 0 leave in place, 1 copy, 2 move
    int boardId = 0;
};
