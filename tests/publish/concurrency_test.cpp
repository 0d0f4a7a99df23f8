#include "common/sandbox.h"
#include "publish/publisher.h"
#include "support/log_writer.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Runs `body(thread)` on `count` threads that start together, so first uses really collide.
void RunTogether(int count, const std::function<void(int)>& body) {
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting > 0) std::this_thread::yield();
            body(t);
        });
    for (std::thread& thread : threads) thread.join();
}

const QStringList kDomains = {QStringLiteral("a.example"), QStringLiteral("b.example/bbs"),
                              QStringLiteral("c.example"), QStringLiteral("d.example")};

// Publishing passes and workers reach the maps of the publisher at the same moments.
class PublishConcurrency : public ::testing::Test {
protected:
    void TearDown() override { CloseLogFiles(); }

    Sandbox sandbox_;
    Options options_;
    LatestPostSettings latest_;
    std::unique_ptr<Publisher> publisher_ = std::make_unique<Publisher>(options_, latest_);
};

// The first requests for a domain's lock come at once from several attempts: one lock is made
// per domain (one "创建event" line), everyone gets it, and it keeps their work apart.
TEST_F(PublishConcurrency, SiteLocksAreMadeOncePerDomainAndKeepAttemptsApart) {
    sandbox_.Write(QStringLiteral("needlog.ini"), "");
    ASSERT_EQ(OpenLogFiles(), 1);
    QStringList domains;
    for (const QString& domain : kDomains) domains << QStringLiteral("locks.") + domain;
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::mutex seenLock;
    QHash<QString, QList<std::mutex*>> seen;
    std::vector<int> work(domains.size(), 0);  // each guarded by its domain's site lock only

    RunTogether(kThreads, [&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            const qsizetype index = (t + round) % domains.size();
            const QString& domain = domains.at(index);
            std::mutex& siteLock = publisher_->Sites().Lock(domain);
            if (round < domains.size()) {
                std::lock_guard lock(seenLock);
                seen[domain].append(&siteLock);
            }
            std::lock_guard attempt(siteLock);
            work[index] = work[index] + 1;
        }
    });

    for (const QString& domain : domains) {
        const QList<std::mutex*>& locks = seen.value(domain);
        ASSERT_FALSE(locks.isEmpty()) << domain.toStdString();
        for (std::mutex* lock : locks) EXPECT_EQ(lock, locks.first()) << domain.toStdString();
        EXPECT_EQ(&publisher_->Sites().Lock(domain), locks.first());
    }
    EXPECT_EQ(std::accumulate(work.begin(), work.end(), 0), kThreads * kRounds);

    CloseLogFiles();
    QFile file(sandbox_.File(QStringLiteral("magnet.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll().mid(2);
    const QString log =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    for (const QString& domain : domains)
        EXPECT_EQ(log.count(domain + QStringLiteral(" 创建event")), 1) << domain.toStdString();
}

// Probes store modes while other attempts look theirs up; a domain not probed yet reads 0 and
// every stored mode is read back as stored.
TEST_F(PublishConcurrency, CharsetMapTakesStoresAndLookupsAtOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> badReads{0};
    RunTogether(kThreads, [&](int t) {
        const QString own = QStringLiteral("site%1.example").arg(t);
        const int mode = 1 + t % 2;
        for (int round = 0; round < 200; ++round) {
            publisher_->Sites().StoreCharsetMode(own, mode);
            if (publisher_->Sites().CharsetMode(own) != mode) ++badReads;
            const int other =
                publisher_->Sites().CharsetMode(QStringLiteral("site%1.example").arg((t + 1) % kThreads));
            if (other < 0 || other > 2) ++badReads;
            if (publisher_->Sites().CharsetMode(QStringLiteral("unprobed%1.example").arg(round)) != 0) ++badReads;
        }
    });
    EXPECT_EQ(badReads, 0);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(publisher_->Sites().CharsetMode(QStringLiteral("site%1.example").arg(t)), 1 + t % 2);
}

// Two publications of one release finish together: exactly one of them starts the seeding client.
TEST_F(PublishConcurrency, EachReleaseIsSeededByExactlyOneThread) {
    constexpr int kThreads = 8;
    constexpr int kPaths = 50;
    std::vector<std::atomic<int>> firsts(kPaths);
    RunTogether(kThreads, [&](int) {
        for (int p = 0; p < kPaths; ++p)
            if (publisher_->MarkSeeded(QStringLiteral("/srv/release/%1").arg(p))) ++firsts[p];
    });
    for (int p = 0; p < kPaths; ++p) EXPECT_EQ(firsts[p], 1) << p;
}

// Overlapping passes raise the same counts: every raise counts once, so each count from 1 to the
// total is handed out exactly once and the 19-attempt limit cannot be overrun.
TEST_F(PublishConcurrency, OverlappingPassesCountEveryAttemptOnce) {
    constexpr int kThreads = 8;
    constexpr int kRaises = 100;
    const QStringList keys = {QStringLiteral("/c/a") + kDomains.at(0),
                              QStringLiteral("/c/b") + kDomains.at(1)};
    std::mutex resultsLock;
    QHash<QString, QList<unsigned>> results;
    RunTogether(kThreads, [&](int t) {
        QHash<QString, QList<unsigned>> mine;
        for (int i = 0; i < kRaises; ++i) {
            const QString& key = keys.at((t + i) % keys.size());
            mine[key].append(publisher_->RaisePublishAttempts(key));
        }
        std::lock_guard lock(resultsLock);
        for (auto it = mine.cbegin(); it != mine.cend(); ++it) results[it.key()] += it.value();
    });
    for (const QString& key : keys) {
        QList<unsigned> counts = results.value(key);
        std::sort(counts.begin(), counts.end());
        ASSERT_EQ(counts.size(), kThreads * kRaises / keys.size()) << key.toStdString();
        for (qsizetype i = 0; i < counts.size(); ++i)
            EXPECT_EQ(counts.at(i), static_cast<unsigned>(i + 1));
    }
}

}  // namespace
