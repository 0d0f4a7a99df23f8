#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

// Up to a fixed number of worker threads taking jobs in arrival order; a thread is started when a
// job arrives and every thread is busy, so a pool that is never used costs no thread. Each job has a key (an item's
// path): a job whose key is queued or running is not added again, so one item never has two
// workers. Every job gets the pool's stop token; Stop requests the stop, drops what is still
// queued and joins the threads.
class WorkerPool {
public:
    using Job = std::function<void(std::stop_token)>;

    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the job; false (and nothing queued) when a job of that key is queued or running, or
    // when the pool is stopping.
    bool Submit(const QString& key, Job job);
    // Whether a job of that key is queued or running.
    bool Contains(const QString& key) const;

    // Blocks until nothing is queued or running (or the pool stops).
    void WaitIdle();
    // Requests the stop of every job, forgets the queued ones and joins the threads. Idempotent.
    void Stop();

    int Running() const;
    int Queued() const;
    // The keys of the running jobs and then the queued ones, in arrival order.
    QStringList Keys() const;

private:
    struct Entry {
        QString key;
        Job job;
    };
    void Run(std::stop_token stop);

    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<Entry> queue_;        // guarded by lock_
    std::vector<QString> running_;   // guarded by lock_
    int idle_ = 0;                   // guarded by lock_: threads waiting for a job
    size_t most_ = 1;
    bool stopping_ = false;          // guarded by lock_
    std::stop_source stop_;
    std::vector<std::jthread> threads_;  // guarded by lock_ while they are started
};
