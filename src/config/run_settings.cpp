/*
 * Defines the process-wide settings and state declared in run_settings.h, with their start values.
 * Every option and list starts empty or 0, and g_saveSettingsOnExit starts at 1.
 */
#include "config/run_settings.h"

std::atomic<int> g_autoStart{0};
std::atomic<int> g_autoPublish{0};
std::atomic<int> g_ftpCheck{0};
std::atomic<int> g_privateTorrent{0};
std::atomic<int> g_publishInterval{0};
LockedText g_promoTag;

QString g_torrentDir;
QString g_btFileDir;
QString g_promoFileDir;
QStringList g_trackers;
QList<DhtNode> g_dhtNodes;
QStringList g_triggerTypes;
QStringList g_siteRecords;
OrderedMap<SiteRecord> g_sites;
OrderedMap<QString> g_introFiles;
QString g_appVersion;

std::atomic<MainWindowBridge*> g_mainWindow{nullptr};
std::atomic<int> g_stopWatching{0};
std::atomic<int> g_madeTorrentCount{0};
std::atomic<int> g_saveSettingsOnExit{1};

// Writes back exactly the start values above, so a global added there needs a matching line here.
void ResetRunSettings() {
    g_autoStart = 0;
    g_autoPublish = 0;
    g_ftpCheck = 0;
    g_privateTorrent = 0;
    g_publishInterval = 0;
    g_promoTag.Set(QString());
    g_torrentDir.clear();
    g_btFileDir.clear();
    g_promoFileDir.clear();
    g_trackers.clear();
    g_dhtNodes.clear();
    g_triggerTypes.clear();
    g_siteRecords.clear();
    g_sites.RemoveAll();
    g_introFiles.RemoveAll();
    g_appVersion.clear();
    g_mainWindow = nullptr;
    g_stopWatching = 0;
    g_madeTorrentCount = 0;
    g_saveSettingsOnExit = 1;
}
