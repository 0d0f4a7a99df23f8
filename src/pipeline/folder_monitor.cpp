#include "pipeline/folder_monitor.h"

#include "support/log_writer.h"

FolderMonitor::~FolderMonitor() { Stop(); }

bool FolderMonitor::Start(const WatchContext& context, std::chrono::milliseconds retry) {
    std::lock_guard lock(lock_);
    if (started_.exchange(true)) return false;
    for (const MonitoredFolder& folder : context.config->folders) {
        lastFolderBoardId_ = folder.boardId;
        try {
            watchers_.emplace_back([context, folder, retry](std::stop_token stop) {
                WatchFolder(context, folder, stop, retry);
            });
        } catch (const std::system_error& error) {
            LogLine(QStringLiteral("StartWatchers:") + QString::fromLocal8Bit(error.what()));
        }
    }
    return true;
}

void FolderMonitor::Stop() {
    std::vector<std::jthread> stopping;
    {
        std::lock_guard lock(lock_);
        stopping.swap(watchers_);
        started_ = false;
    }
    for (std::jthread& watcher : stopping) watcher.request_stop();
    stopping.clear();  // joins
}
