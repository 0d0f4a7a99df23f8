// The processing pool: bounded, in arrival order, one job per key, threads only when work comes,
// and a stop that drops what waits and joins what runs.
#include "pipeline/worker_pool.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

int ThreadsOfThisProcess() {
    // Runtimes that start a thread of their own with the first thread (ThreadSanitizer's) do so
    // here, before any count is taken.
    static const bool warmed = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmed;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

// A joined thread may still be counted for a moment while the kernel finishes its exit: the
// count once it has stayed the same for a while.
int SettledThreadCount() {
    int last = ThreadsOfThisProcess();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(20ms);
        const int now = ThreadsOfThisProcess();
        if (now == last) return now;
        last = now;
    }
    return last;
}

// Jobs that block until released, recording the order they started in and how many ran at once.
class Gate {
public:
    WorkerPool::Job Job(int number) {
        return [this, number](std::stop_token stop) {
            std::unique_lock lock(lock_);
            started_.push_back(number);
            most_ = std::max(most_, ++running_);
            changed_.notify_all();
            changed_.wait(lock, stop, [this] { return open_; });
            --running_;
        };
    }
    void Open() {
        std::lock_guard lock(lock_);
        open_ = true;
        changed_.notify_all();
    }
    bool AwaitStarted(size_t count) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, 10s, [&] { return started_.size() >= count; });
    }
    std::vector<int> Started() {
        std::lock_guard lock(lock_);
        return started_;
    }
    int Most() {
        std::lock_guard lock(lock_);
        return most_;
    }

private:
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::vector<int> started_;
    int running_ = 0;
    int most_ = 0;
    bool open_ = false;
};

TEST(WorkerPoolTest, StartsThreadsOnlyForWorkUpToItsBound) {
    const int before = SettledThreadCount();
    WorkerPool pool(3);
    EXPECT_EQ(SettledThreadCount(), before) << "a pool without work holds no thread";

    Gate gate;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pool.Submit(QStringLiteral("item-%1").arg(i), gate.Job(i)));
    ASSERT_TRUE(gate.AwaitStarted(3));
    std::this_thread::sleep_for(100ms);  // room for a fourth job to start, which must not happen
    EXPECT_EQ(gate.Started().size(), 3u);
    EXPECT_EQ(pool.Running(), 3);
    EXPECT_EQ(pool.Queued(), 7);
    EXPECT_EQ(SettledThreadCount(), before + 3);

    gate.Open();
    pool.WaitIdle();
    const std::vector<int> started = gate.Started();
    ASSERT_EQ(started.size(), 10u);
    EXPECT_LE(gate.Most(), 3);
    // The first three are taken first; the order of the rest is the next test's, on one thread
    // (with several, a thread may record its job after a neighbour that was taken later).
    EXPECT_EQ(std::set<int>(started.begin(), started.begin() + 3), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(std::set<int>(started.begin(), started.end()).size(), 10u);
    EXPECT_EQ(SettledThreadCount(), before + 3) << "no thread beyond the bound was ever started";
}

TEST(WorkerPoolTest, OneThreadTakesTheJobsInTheOrderTheyCame) {
    WorkerPool pool(1);
    Gate gate;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(pool.Submit(QStringLiteral("item-%1").arg(i), gate.Job(i)));
    gate.Open();
    pool.WaitIdle();
    EXPECT_EQ(gate.Started(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(WorkerPoolTest, AKeyQueuedOrRunningIsNotTakenTwice) {
    WorkerPool pool(1);
    Gate gate;
    ASSERT_TRUE(pool.Submit(QStringLiteral("a"), gate.Job(1)));
    ASSERT_TRUE(gate.AwaitStarted(1));
    ASSERT_TRUE(pool.Submit(QStringLiteral("b"), gate.Job(2)));
    EXPECT_FALSE(pool.Submit(QStringLiteral("a"), gate.Job(3))) << "running";
    EXPECT_FALSE(pool.Submit(QStringLiteral("b"), gate.Job(4))) << "queued";
    EXPECT_TRUE(pool.Contains(QStringLiteral("a")));
    EXPECT_EQ(pool.Keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    gate.Open();
    pool.WaitIdle();
    EXPECT_EQ(gate.Started(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(pool.Submit(QStringLiteral("a"), gate.Job(5))) << "done, so it may come again";
    pool.WaitIdle();
}

TEST(WorkerPoolTest, StopEndsTheRunningJobsDropsTheQueuedAndJoins) {
    const int before = SettledThreadCount();
    std::atomic<int> ran{0};
    {
        WorkerPool pool(2);
        Gate gate;  // never opened: only the stop ends its jobs
        for (int i = 0; i < 5; ++i) pool.Submit(QStringLiteral("item-%1").arg(i), gate.Job(i));
        ASSERT_TRUE(gate.AwaitStarted(2));
        pool.Stop();
        EXPECT_EQ(SettledThreadCount(), before);
        EXPECT_EQ(gate.Started().size(), 2u);
        EXPECT_FALSE(pool.Submit(QStringLiteral("late"), [&](std::stop_token) { ++ran; }));
        pool.Stop();  // a second stop does nothing
    }
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
