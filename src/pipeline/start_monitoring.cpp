/*
 * Starts and stops the folder watchers. StartMonitoring reads the monitored-folder table once per
 * run and launches one WatchFolderThread per row. StopMonitoring raises g_stopWatching, wakes the
 * directory waits and joins every thread. ResetMonitoring does the same, then clears the started
 * flag so that a new start is allowed.
 */
#include "pipeline/start_monitoring.h"

#include "config/run_settings.h"
#include "data/database.h"
#include "data/table_names.h"
#include "pipeline/directory_changes.h"
#include "pipeline/folder_watcher.h"
#include "support/leading_int.h"
#include "support/log_writer.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Set by the first StartMonitoring and cleared only by ResetMonitoring; until then, each later
// start returns at once.
std::atomic<bool> monitoringStarted{false};
std::atomic<int> lastFolderBoardId{0};
TextRowList monitoredFolders;  // UI thread only

// The watcher threads; StopMonitoring joins them.
std::mutex watchersLock;
std::vector<std::thread> watchers;

QString Column(const TextRow& row, int index) { return row.value(index); }

void StartWatchers() {
    for (const TextRow& row : std::as_const(monitoredFolders)) {
        MonitoredFolder record;
        record.folder = Column(row, 0);
        record.copyToPath = Column(row, 1);
        record.filter = Column(row, 2);
        if (record.filter == QStringLiteral("无")) record.filter.clear();
        record.boardId = LeadingInt(Column(row, 3));
        // This is overwritten for each row, so it ends as the board id of the table's last row.
        lastFolderBoardId = record.boardId;
        record.copyMode = LeadingInt(Column(row, 4));
        std::lock_guard lock(watchersLock);
        try {
            // A thread that cannot be created is logged and skipped; the remaining folders are
            // still watched.
            watchers.emplace_back(WatchFolderThread, std::move(record));
        } catch (const std::system_error& error) {
            LogLine(QStringLiteral("StartWatchers:") + QString::fromLocal8Bit(error.what()));
        }
    }
}
}  // namespace

void StartMonitoring() {
    // exchange does the test and the set in one step, so two concurrent starts cannot both pass.
    if (monitoringStarted.exchange(true)) return;
    g_stopWatching = 0;
    ClearDirectoryWake();
    if (MainWindowBridge* window = g_mainWindow.load()) window->StartTimers();
    monitoredFolders = SelectRows(QStringLiteral("select * from [%1]").arg(kSeedDirInfTable));
    StartWatchers();
}

int LastFolderBoardId() { return lastFolderBoardId; }

void StopMonitoring() {
    g_stopWatching = 1;
    WakeDirectoryWaits();
    std::vector<std::thread> stopping;
    {
        std::lock_guard lock(watchersLock);
        // The list is swapped out under the lock and joined outside it, so the lock is not held
        // while waiting for watchers to end.
        stopping.swap(watchers);
    }
    for (std::thread& watcher : stopping)
        if (watcher.joinable()) watcher.join();
}

void ResetMonitoring() {
    StopMonitoring();
    ClearDirectoryWake();
    g_stopWatching = 0;
    lastFolderBoardId = 0;
    monitoringStarted = false;
}
