#include "app/headless_runner.h"
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Workers reach the UI thread through the bridge while it does its own work: every synchronous
// call runs there, once, and the worker goes on only after it has run.
TEST(AppConcurrency, WorkersCallTheUiThreadThroughTheBridgeAtOnce) {
    DatabaseSandbox box;
    ASSERT_TRUE(box.Opened());
    CommandLine line;
    line.headless = true;
    HeadlessRunner runner(
        line, {box.File(QStringLiteral("socket")), box.File(QStringLiteral("autostart"))});

    // A call that records the thread it ran on, through the same caller kind the bridge uses.
    UiThreadCaller caller(&runner);
    QList<QThread*> callThreads;  // written on the UI thread only

    constexpr int kWorkers = 4;
    constexpr int kCalls = 10;
    std::atomic<int> finished{0};
    std::atomic<int> failedWrites{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kCalls; ++i) {
                runner.TorrentMade();
                const FieldPairList keys = {{"文件路径", QStringLiteral("/w%1/%2").arg(w).arg(i)},
                                            {"网站", "x.org"}};
                if (runner.UpdatePostLog(keys + FieldPairList{{"已发布", "1"}}, keys) != 1)
                    ++failedWrites;
                caller.Call([&] { callThreads.append(QThread::currentThread()); });
            }
            ++finished;
        });
    // Meanwhile the UI thread writes rows of its own, as a dialog would.
    int ownRows = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const FieldPairList keys = {{"文件路径", QStringLiteral("/ui/%1").arg(ownRows)},
                                        {"网站", "x.org"}};
            if (SaveRecord(keys + FieldPairList{{"已发布", "0"}}, kPostLogTable, &keys, 0) == 1)
                ++ownRows;
            return finished == kWorkers;
        },
        60000));
    for (std::thread& worker : workers) worker.join();

    EXPECT_EQ(g_madeTorrentCount, kWorkers * kCalls);
    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(box.Rows(QStringLiteral("select * from [PostLog] where [已发布]='1'")).size(),
              kWorkers * kCalls);
    EXPECT_EQ(box.Rows(QStringLiteral("select * from [PostLog] where [已发布]='0'")).size(),
              ownRows);
    ASSERT_EQ(callThreads.size(), kWorkers * kCalls);
    for (QThread* thread : callThreads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

}  // namespace
