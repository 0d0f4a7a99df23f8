#pragma once

#include "config/current_config.h"

#include <QString>

#include <functional>

// The window-free part of the main window's start-up, shared by the window program and headless
// mode: logs, the run configuration and the decision to start monitoring. Runs once, on the UI
// thread, before any other thread exists.

enum class StartupOutcome {
    Monitoring,     // the torrent folder exists; monitoring was started
    NotConfigured,  // no Globalset row even after the dialog: runs without monitoring
    EndProgram,     // the torrent folder is missing: settings dialog, restart message, exit
};

struct StartupHooks {
    // The global settings dialog (modal); headless mode writes a default row instead.
    std::function<void()> openGlobalSet;
    std::function<void()> startMonitoring;
};

// The product version, YYYY.MM.DD.NN.
QString ProductVersion();

// Opens the logs when needlog.ini exists, builds the run configuration (the feature strings, the
// global settings, the monitored folders) into `config`, then starts monitoring or, when the
// torrent folder is missing, opens the settings dialog and says that a restart is needed. Without
// a Globalset row the dialog opens first.
StartupOutcome LoadRunSettings(CurrentConfig& config, const StartupHooks& hooks);
