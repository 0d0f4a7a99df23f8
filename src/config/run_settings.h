#pragma once

// The process-wide run-time settings and state. Option settings are written on the UI thread and
// read anywhere without a lock (each a 32-bit atomic); the global settings and lists are complete
// before the first watcher or worker starts and are not written again during the run.

#include "config/main_window_bridge.h"
#include "config/site_record.h"
#include "support/ordered_map.h"
#include "support/log_writer.h"  // g_magnetLog, g_postErrorLog

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// A text shared with threads that read it while the UI thread may replace it.
class LockedText {
public:
    QString Get() const {
        std::lock_guard lock(lock_);
        return text_;
    }
    void Set(const QString& text) {
        std::lock_guard lock(lock_);
        text_ = text;
    }

private:
    mutable std::mutex lock_;
    QString text_;
};

struct DhtNode {
    QByteArray host;  // in the code page
    int port = 0;
};

// Option settings (table config).
extern std::atomic<int> g_autoStart;
extern std::atomic<int> g_autoPublish;
extern std::atomic<int> g_ftpCheck;
extern std::atomic<int> g_privateTorrent;
extern std::atomic<int> g_publishInterval;
extern LockedText g_promoTag;

// Global settings (first row of Globalset).
extern QString g_torrentDir;
extern QString g_btFileDir;
extern QString g_promoFileDir;
extern QStringList g_trackers;
extern QList<DhtNode> g_dhtNodes;
extern QStringList g_triggerTypes;
extern QStringList g_siteRecords;
extern OrderedMap<SiteRecord> g_sites;
extern OrderedMap<QString> g_introFiles;
extern QString g_appVersion;

// Process state.
extern std::atomic<MainWindowBridge*> g_mainWindow;
extern std::atomic<int> g_stopWatching;
extern std::atomic<int> g_madeTorrentCount;
extern std::atomic<int> g_saveSettingsOnExit;

// Back to the values at process start (tests).
void ResetRunSettings();
