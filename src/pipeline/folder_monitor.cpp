/*
 * Owns one jthread per monitored folder, each running WatchFolder. Start wraps the caller's
 * presence callback so that every report first updates presence_ under lock_ and is then passed
 * on. Stop moves the threads out under the lock and joins them outside it.
 */
#include "pipeline/folder_monitor.h"

#include "support/log_writer.h"

FolderMonitor::~FolderMonitor() { Stop(); }

bool FolderMonitor::Start(const WatchContext& context, std::chrono::milliseconds retry) {
    std::lock_guard lock(lock_);
    // Only the first Start goes ahead; Stop resets the flag.
    if (started_.exchange(true)) return false;
    WatchContext watched = context;
    // The callback captures `this`, so every watcher must end before the monitor does; the
    // destructor's Stop ensures this. Watchers that report before Start returns wait on lock_.
    watched.presence = [this, forward = context.presence](const QString& folder, bool present) {
        SetPresence(folder, present);
        if (forward) forward(folder, present);
    };
    presence_.clear();
    for (const MonitoredFolder& folder : context.config->folders) {
        lastFolderBoardId_ = folder.boardId;
        presence_.append({folder.folder, false});
        try {
            watchers_.emplace_back([watched, folder, retry](std::stop_token stop) {
                WatchFolder(watched, folder, stop, retry);
            });
        } catch (const std::system_error& error) {
            LogLine(QStringLiteral("StartWatchers:") + QString::fromLocal8Bit(error.what()));
        }
    }
    return true;
}

void FolderMonitor::SetPresence(const QString& folder, bool watched) {
    std::lock_guard lock(lock_);
    for (auto& [path, present] : presence_)
        if (path == folder) present = watched;
}

QList<std::pair<QString, bool>> FolderMonitor::Presence() const {
    std::lock_guard lock(lock_);
    return presence_;
}

void FolderMonitor::Stop() {
    std::vector<std::jthread> stopping;
    {
        std::lock_guard lock(lock_);
        stopping.swap(watchers_);
        started_ = false;
    }
    // Stop is requested from every watcher before any is joined, so they all wind down together.
    // Joining outside lock_ lets a watcher in SetPresence finish.
    for (std::jthread& watcher : stopping) watcher.request_stop();
    stopping.clear();  // joins
}
