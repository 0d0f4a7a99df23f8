#pragma once

#include "app/autostart.h"
#include "config/options.h"

#include <QString>

class SingleInstance;

// The start and end of the program's life that need no window, shared by the window program and
// headless mode.

enum class InstanceStart {
    Run,             // this copy runs; database open, option settings loaded and normalised
    HandedOff,       // a running copy took the path; this copy ends (status 0)
    HandOffFailed,   // a running copy took the connection but never answered; this copy ends
    DatabaseFailed,  // the message was shown; this copy ends
};

// Makes the program folder (--home, $TESSPAR_HOME or the executable's folder) exist.
void PrepareProgramFolder(const QString& home);

// Hands `path` to a running copy of this executable (when `instance` is given), then opens or
// creates the database and loads the option settings. Only after Run is anything saved at exit.
InstanceStart BeginInstance(const QString& path, SingleInstance* instance, Options& options);

// At exit after a start that ran: saves the option settings and writes or removes the autostart
// entry.
void EndInstance(const Options& options, const QString& autostartFolder = AutostartFolder());
