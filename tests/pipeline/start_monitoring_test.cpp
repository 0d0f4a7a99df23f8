#include "pipeline/start_monitoring.h"

#include "data/database.h"
#include "data/table_names.h"
#include "fake_main_window.h"
#include "pipeline_sandbox.h"

namespace {
class StartMonitoringTest : public PipelineSandbox {
protected:
    void SetUp() override {
        PipelineSandbox::SetUp();
        ASSERT_EQ(OpenDatabase(box.File(kDatabaseFileName)), 1);
        g_mainWindow = &window;
    }
    void TearDown() override {
        PipelineSandbox::TearDown();
        CloseDatabase();
    }

    void AddFolder(const QString& folder, const char* filter, const char* board, const char* mode) {
        const QStringList names{QStringLiteral("待监控文件夹"), QStringLiteral("拷贝另存路径"),
                                QStringLiteral("过滤字符"), QStringLiteral("自动上传CID"),
                                QStringLiteral("复制另存模式")};
        const QStringList values{folder, QString(), QString::fromUtf8(filter), QString::fromUtf8(board),
                                 QString::fromUtf8(mode)};
        ASSERT_EQ(SaveRecord(MakeFieldPairs(names, values), kSeedDirInfTable, nullptr, 0), 1);
    }

    FakeMainWindow window;
};

TEST_F(StartMonitoringTest, OneWatcherPerFolderOncePerRunAndAPromptStop) {
    g_triggerTypes = {QStringLiteral(".rar")};
    RecordWorkers();
    const QString watched = Dir(QStringLiteral("watched"));
    AddFolder(watched, "无", "7", "1");
    AddFolder(box.File(QStringLiteral("missing")), "x", "12abc", "two");

    g_stopWatching = 1;
    StartMonitoring();
    EXPECT_EQ(g_stopWatching, 0);
    EXPECT_EQ(window.timersStarted, 1);
    EXPECT_EQ(LastFolderBoardId(), 12);
    StartMonitoring();  // a second press changes nothing
    EXPECT_EQ(window.timersStarted, 1);

    int made = 0;
    ASSERT_TRUE(WaitFor([&] {
        box.Write(QStringLiteral("watched/a%1.rar").arg(made++), "x");
        return !Recorded().isEmpty();
    }));
    const _SeedDirInf record = Recorded().first();
    EXPECT_EQ(record.folder, watched);
    EXPECT_TRUE(record.filter.isEmpty());  // "无" is no filter
    EXPECT_EQ(record.boardId, 7);
    EXPECT_EQ(record.copyMode, 1);

    const auto asked = std::chrono::steady_clock::now();
    StopMonitoring();  // joins the watchers: they were woken, not left to the next change
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
    EXPECT_EQ(g_stopWatching, 1);
    const qsizetype seen = Recorded().size();
    box.Write(QStringLiteral("watched/late.rar"), "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Recorded().size(), seen);
}
}  // namespace
