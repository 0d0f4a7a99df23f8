#pragma once

#include "pipeline/folder_watcher.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// The watchers of the monitored folders: one thread per folder, owned here, stopped and joined by
// Stop (and by the destructor).
class FolderMonitor {
public:
    FolderMonitor() = default;
    ~FolderMonitor();
    FolderMonitor(const FolderMonitor&) = delete;
    FolderMonitor& operator=(const FolderMonitor&) = delete;

    // Starts one watcher per folder of context.config, once: false when already started.
    bool Start(const WatchContext& context,
               std::chrono::milliseconds retry = std::chrono::seconds(10));
    // Stops every watcher at once and joins them; Start may then be called again.
    void Stop();

    bool IsStarted() const { return started_; }
    // The board id of the last monitored folder when monitoring started; items given by hand take
    // it. 0 before monitoring started.
    int LastFolderBoardId() const { return lastFolderBoardId_; }
    // Each monitored folder and whether it is watched now (false: missing, looked for again).
    QList<std::pair<QString, bool>> Presence() const;

private:
    void SetPresence(const QString& folder, bool watched);

    mutable std::mutex lock_;
    std::vector<std::jthread> watchers_;  // guarded by lock_
    QList<std::pair<QString, bool>> presence_;  // guarded by lock_
    std::atomic<bool> started_{false};
    std::atomic<int> lastFolderBoardId_{0};
};
