#include "common/sandbox.h"
#include "support/log_writer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Workers are not stopped at exit: they may still be logging while the exit closes the logs.
// Every call must either write its whole line or find the log closed, never write into a closed
// or half-closed file.
TEST(LogConcurrency, LinesRaceTheExitThatClosesTheLogs) {
    Sandbox sandbox;
    sandbox.Write(QStringLiteral("needlog.ini"), "");
    ASSERT_EQ(OpenLogFiles(), 1);
    constexpr int kThreads = 6;
    constexpr int kLines = 400;
    std::atomic<int> written{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            for (int i = 0; i < kLines; ++i) {
                TextFileReader& log = (i % 2 == 0) ? MagnetLog() : PostErrorLog();
                const int result =
                    WriteLogLine(QStringLiteral("t%1 line %2 种子").arg(t).arg(i), log);
                if (result == 1)
                    ++written;
                else if (result == -1)
                    ++refused;
                else
                    ++other;
            }
        });
    while (ready < kThreads) std::this_thread::yield();
    CloseLogFiles();
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(other, 0);
    EXPECT_EQ(written + refused, kThreads * kLines);
    // What was written is whole lines, in UTF-16 after the one mark.
    int lines = 0;
    for (const char* name : {"magnet.log", "Post_error.log"}) {
        const QByteArray bytes = sandbox.Read(QString::fromLatin1(name));
        ASSERT_TRUE(bytes.isEmpty() || bytes.startsWith("\xFF\xFE")) << name;
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                               std::max<qsizetype>(0, (bytes.size() - 2) / 2));
        ASSERT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n"))) << name;
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            EXPECT_TRUE(line.startsWith(QLatin1Char('t')) && line.endsWith(QStringLiteral(" 种子")))
                << line.toStdString();
            ++lines;
        }
    }
    EXPECT_EQ(lines, written);
}

}  // namespace
