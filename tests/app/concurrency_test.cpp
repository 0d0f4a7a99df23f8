#include "app/release_engine.h"
#include "app_test_support.h"
#include "publish/publisher.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Workers write their PostLog rows from their own threads while the UI thread writes rows of its
// own, as a dialog would: every write lands, none is lost or doubled.
TEST(AppConcurrency, PostLogRowsFromWorkersAndTheUiThreadAllLand) {
    DatabaseSandbox box;
    ASSERT_TRUE(box.Opened());
    constexpr int kWorkers = 4;
    constexpr int kCalls = 10;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            SiteRecord site;
            site.domain = QStringLiteral("x.org");
            for (int i = 0; i < kCalls; ++i)
                SavePublishResult(QStringLiteral("/t.torrent"), QStringLiteral("/w%1/%2").arg(w).arg(i), 1, 0, site);
            ++finished;
        });
    int ownRows = 0;
    while (finished < kWorkers) {
        const FieldPairList keys = {{"文件路径", QStringLiteral("/ui/%1").arg(ownRows)}, {"网站", "x.org"}};
        if (SaveRecord(keys + FieldPairList{{"已发布", "0"}}, kPostLogTable, &keys, 0) == 1) ++ownRows;
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(box.Rows(QStringLiteral("select * from [PostLog] where [已发布]='1'")).size(), kWorkers * kCalls);
    EXPECT_EQ(box.Rows(QStringLiteral("select * from [PostLog] where [已发布]='0'")).size(), ownRows);
}

// A burst of uploads meets the engine's watchers, its bounded pool and its queue; the engine is
// stopped in the middle of the work and a second one resumes the queue: every release ends with
// exactly one torrent and one row per site.
TEST(AppConcurrency, ABurstStoppedInTheMiddleIsFinishedByTheNextRun) {
    DatabaseSandbox box;
    ASSERT_TRUE(box.Opened());
    RunConfig config;
    config.hasGlobalSettings = true;
    config.torrentDir = box.File(QStringLiteral("torrents"));
    config.copyToDir = box.File(QStringLiteral("bt"));
    config.triggerTypes = {QStringLiteral(".bin")};
    SiteRecord site;
    site.domain = QStringLiteral("site.example");
    config.sites[site.domain] = site;
    MonitoredFolder folder;
    folder.folder = box.File(QStringLiteral("up"));
    folder.copyMode = 1;
    config.folders = {folder};
    for (const char* dir : {"torrents", "bt", "up"}) QDir().mkpath(box.File(QString::fromLatin1(dir)));
    Options options;  // automatic publishing off: every site gets its row at "0"
    CurrentConfig current(std::make_shared<const RunConfig>(config));
    EngineWaits waits;
    waits.worker = {std::chrono::milliseconds(0), std::chrono::milliseconds(20), std::chrono::milliseconds(0)};

    constexpr int kFiles = 40;
    {
        ReleaseEngine engine(options, current, nullptr, 3, waits);
        ASSERT_TRUE(engine.StartMonitoring());
        // The watch is set once the watcher has opened the folder: the first file tells.
        box.Write(QStringLiteral("up/f0.bin"), QByteArray(50000, 'a'));
        for (int probe = 0; !WaitUntil([&] { return engine.RunningCount() + engine.QueuedCount() +
                                                    engine.WrittenTorrentCount() > 0; },
                                       200);
             ++probe)
        {
            ASSERT_LT(probe, 100);
            QFile::remove(box.File(QStringLiteral("up/f0.bin")));  // a new file, not a rewrite
            box.Write(QStringLiteral("up/f0.bin"), QByteArray(50000, 'a'));
        }
        for (int i = 1; i < kFiles; ++i)
            box.Write(QStringLiteral("up/f%1.bin").arg(i), QByteArray(50000 + i, static_cast<char>('a' + i % 26)));
        ASSERT_TRUE(WaitUntil([&] { return engine.WrittenTorrentCount() >= 5; }, 60000));
        engine.Stop();
    }
    {
        ReleaseEngine engine(options, current, nullptr, 3, waits);
        engine.ResumeUnfinished();
        engine.WaitIdle();
    }
    const QStringList torrents = QDir(config.torrentDir).entryList({QStringLiteral("*.torrent")}, QDir::Files);
    EXPECT_EQ(torrents.size(), kFiles);
    EXPECT_EQ(box.Rows(QStringLiteral("select * from [PostLog]")).size(), kFiles);
    EXPECT_TRUE(box.Rows(QStringLiteral("select * from [WorkQueue]")).isEmpty());
}

}  // namespace
