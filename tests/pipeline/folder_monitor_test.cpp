#include "pipeline/folder_monitor.h"

#include "pipeline_sandbox.h"

namespace {
class FolderMonitorTest : public PipelineSandbox {
protected:
    static MonitoredFolder Folder(const QString& path, int boardId, int copyMode) {
        MonitoredFolder folder;
        folder.folder = path;
        folder.boardId = boardId;
        folder.copyMode = copyMode;
        return folder;
    }
};

TEST_F(FolderMonitorTest, OneWatcherPerFolderOncePerRunAndAPromptStop) {
    config.triggerTypes = {QStringLiteral(".rar")};
    const QString watched = Dir(QStringLiteral("watched"));
    config.folders = {Folder(watched, 7, 1), Folder(box.File(QStringLiteral("missing")), 12, 0)};

    FolderMonitor monitor;
    EXPECT_TRUE(monitor.Start(Watch()));
    EXPECT_EQ(monitor.LastFolderBoardId(), 12);
    EXPECT_FALSE(monitor.Start(Watch()));  // a second press changes nothing

    int made = 0;
    ASSERT_TRUE(WaitFor([&] {
        box.Write(QStringLiteral("watched/a%1.rar").arg(made++), "x");
        return !Recorded().isEmpty();
    }));
    const MonitoredFolder record = Recorded().first();
    EXPECT_EQ(record.folder, watched);
    EXPECT_EQ(record.boardId, 7);
    EXPECT_EQ(record.copyMode, 1);

    const auto asked = std::chrono::steady_clock::now();
    monitor.Stop();  // joins the watchers: they were woken, not left to the next change
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
    EXPECT_FALSE(monitor.IsStarted());
    const qsizetype seen = Recorded().size();
    box.Write(QStringLiteral("watched/late.rar"), "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Recorded().size(), seen);
}

// A watched folder that goes away is logged, looked for again, and watched again when it is back,
// without a restart; one that is missing at the start is watched once it appears.
TEST_F(FolderMonitorTest, AFolderThatGoesAwayIsWatchedAgainWhenItIsBack) {
    config.triggerTypes = {QStringLiteral(".rar")};
    const QString watched = Dir(QStringLiteral("watched"));
    const QString later = box.File(QStringLiteral("later"));
    config.folders = {Folder(watched, 1, 0), Folder(later, 2, 0)};
    FolderMonitor monitor;
    ASSERT_TRUE(monitor.Start(Watch(), std::chrono::milliseconds(50)));
    ASSERT_TRUE(WaitFor([&] { return CountLogLines(QStringLiteral("WatchFolder:missing:") + later) == 1; }));

    ASSERT_TRUE(QDir(watched).removeRecursively());
    ASSERT_TRUE(WaitFor([&] { return CountLogLines(QStringLiteral("WatchFolder:missing:") + watched) == 1; }));
    Dir(QStringLiteral("watched"));
    Dir(QStringLiteral("later"));
    ASSERT_TRUE(WaitFor([&] {
        return CountLogLines(QStringLiteral("WatchFolder:watched again:") + watched) == 1 &&
               CountLogLines(QStringLiteral("WatchFolder:watched again:") + later) == 1;
    }));
    box.Write(QStringLiteral("watched/back.rar"), "x");
    box.Write(QStringLiteral("later/new.rar"), "x");
    ASSERT_TRUE(WaitFor([&] { return Recorded().size() == 2; }));
    QStringList names = RecordedNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"back.rar", "new.rar"}));
    // The absence was logged once, not at every look.
    EXPECT_EQ(CountLogLines(QStringLiteral("WatchFolder:missing:") + later), 1);
    monitor.Stop();
}
}  // namespace
