#pragma once

#include "data/field_pair.h"

#include <QString>
#include <QStringList>

#include <functional>

// The window-free part of the main window's start-up, shared by the window program and headless
// mode: version, option values, logs, the introduction map, the global settings and the decision
// to start monitoring. Runs once, on the UI thread, before any other thread exists.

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

// The four on/off options become exactly 0 or 1 (any stored value other than 0 is on).
void NormaliseToggles();

// Opens the logs when needlog.ini exists, loads the introduction map and the global settings,
// then starts monitoring or, when the torrent folder is missing, opens the settings dialog and
// says that a restart is needed.
StartupOutcome LoadRunSettings(const StartupHooks& hooks);

// The pieces of LoadRunSettings, in its order.
void LoadIntroductionMap();
// 1 when a Globalset row was read into the global settings.
int LoadGlobalSettings(const StartupHooks& hooks);
void ApplyGlobalsetRow(const TextRow& row);
// Appends "host:port" items (split at the last colon; no colon: the whole item, port 0).
void AppendDhtNodes(const QStringList& items);
// Fills g_sites from site records "domain:account:password:type:board"; "http://" and trailing
// "/" are dropped from the domain, records of other than five parts are skipped, protected
// passwords are opened.
void AppendSites(const QStringList& records);
