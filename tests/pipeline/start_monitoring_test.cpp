/*
 * Tests StartMonitoring and StopMonitoring. Start clears the stop flag, starts the window timers
 * once per run, and starts watchers that report new trigger-type files as MonitoredFolder records.
 * Stop sets the flag and joins the watchers within a second.
 */
#include "pipeline/start_monitoring.h"

#include "pipeline_sandbox.h"

namespace {
class StartMonitoringTest : public PipelineDatabaseSandbox {};

TEST_F(StartMonitoringTest, OneWatcherPerFolderOncePerRunAndAPromptStop) {
    g_triggerTypes = {QStringLiteral(".rar")};
    RecordWorkers();
    const QString watched = Dir(QStringLiteral("watched"));
    // Folder settings are given as text: filter, board id and copy mode.
    AddFolder(watched, "无", "7", "1");
    // A missing folder whose board id "12abc" is read as 12, as LastFolderBoardId shows.
    AddFolder(box.File(QStringLiteral("missing")), "x", "12abc", "two");

    g_stopWatching = 1;
    StartMonitoring();
    EXPECT_EQ(g_stopWatching, 0);
    EXPECT_EQ(window.timersStarted, 1);
    EXPECT_EQ(LastFolderBoardId(), 12);
    StartMonitoring();  // a second press changes nothing
    EXPECT_EQ(window.timersStarted, 1);

    int made = 0;
    // New files are written until a record appears, since the watcher may start after the first
    // write.
    ASSERT_TRUE(WaitFor([&] {
        box.Write(QStringLiteral("watched/a%1.rar").arg(made++), "x");
        return !Recorded().isEmpty();
    }));
    const MonitoredFolder record = Recorded().first();
    EXPECT_EQ(record.folder, watched);
    EXPECT_TRUE(record.filter.isEmpty());  // "无" is no filter
    EXPECT_EQ(record.boardId, 7);
    EXPECT_EQ(record.copyMode, 1);

    const auto asked = std::chrono::steady_clock::now();
    StopMonitoring();  // joins the watchers: they were woken, not left to the next change
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
    EXPECT_EQ(g_stopWatching, 1);
    const qsizetype seen = Recorded().size();
    // After the stop, a new file yields no record.
    box.Write(QStringLiteral("watched/late.rar"), "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Recorded().size(), seen);
}
}  // namespace
