/*
 * Runs keyed jobs on threads that are started on demand, up to a bound. Submit rejects a key that
 * is already queued or running, appends the job, and starts a thread when queued jobs outnumber
 * idle threads. Each thread loops in Run: it takes the front job, holds its key in running_ while
 * the job runs outside the lock, then drops the key. One mutex guards the queue, the running keys,
 * the idle count and the stopping flag. One condition variable wakes both waiting workers and
 * WaitIdle callers.
 */
#include "pipeline/worker_pool.h"

#include "support/log_writer.h"

#include <algorithm>
#include <system_error>

// A thread count of zero or less still gives a bound of one thread.
WorkerPool::WorkerPool(int threads) : most_(static_cast<size_t>(std::max(1, threads))) {}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Submit(const QString& key, Job job) {
    {
        std::lock_guard lock(lock_);
        if (stopping_) return false;
        if (std::find(running_.begin(), running_.end(), key) != running_.end()) return false;
        for (const Entry& entry : queue_)
            if (entry.key == key) return false;
        queue_.push_back({key, std::move(job)});
        // The jobs queued beyond the idle threads get threads of their own, up to the bound.
        if (static_cast<size_t>(idle_) < queue_.size() && threads_.size() < most_) {
            try {
                threads_.emplace_back([this] { Run(stop_.get_token()); });
            } catch (const std::system_error& error) {
                // The threads already there take the job in turn; with none it waits for the
                // next Submit to try again.
                LogLine(QStringLiteral("copyormove_pro:") + QString::fromLocal8Bit(error.what()));
            }
        }
    }
    // Notified after the lock is released; this wakes idle threads and makes WaitIdle callers
    // check again.
    changed_.notify_all();
    return true;
}

bool WorkerPool::Contains(const QString& key) const {
    std::lock_guard lock(lock_);
    if (std::find(running_.begin(), running_.end(), key) != running_.end()) return true;
    return std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.key == key; });
}

void WorkerPool::Run(std::stop_token stop) {
    std::unique_lock lock(lock_);
    for (;;) {
        ++idle_;
        // The stop-token overload also returns when a stop is requested, even while the queue is
        // empty.
        changed_.wait(lock, stop, [this] { return !queue_.empty(); });
        --idle_;
        // A requested stop wins over any job still queued.
        if (stop.stop_requested()) return;
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        // The key stays in running_ while the job runs, so Submit rejects it and Contains reports
        // it until the job ends.
        running_.push_back(entry.key);
        // The job runs without the lock so that other threads can submit and take jobs meanwhile.
        lock.unlock();
        // Exceptions are logged and swallowed, so the thread goes on serving the queue.
        try {
            entry.job(stop);
        } catch (const std::exception& error) {
            LogLine(QStringLiteral("copyormove_pro:") + QString::fromLocal8Bit(error.what()));
        } catch (...) {
            LogLine(QStringLiteral("copyormove_pro:unknown error"));
        }
        entry.job = nullptr;  // what the job holds goes before the item counts as done
        lock.lock();
        // This thread added the key itself, so find cannot return end here.
        running_.erase(std::find(running_.begin(), running_.end(), entry.key));
        changed_.notify_all();
    }
}

void WorkerPool::WaitIdle() {
    std::unique_lock lock(lock_);
    // stopping_ lets waiters return at Stop without waiting for running jobs to finish.
    changed_.wait(lock, [this] { return stopping_ || (queue_.empty() && running_.empty()); });
}

void WorkerPool::Stop() {
    std::vector<std::jthread> threads;
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
        queue_.clear();
        // The threads are moved out under the lock and joined outside it, because a thread that is
        // leaving needs the lock.
        threads.swap(threads_);  // no thread is started once stopping_ is set
    }
    stop_.request_stop();
    changed_.notify_all();
    // Destroying each jthread joins it; a thread that is inside a job returns only when that job
    // does.
    threads.clear();  // joins
}

int WorkerPool::Running() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(running_.size());
}

int WorkerPool::Queued() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(queue_.size());
}

QStringList WorkerPool::Keys() const {
    std::lock_guard lock(lock_);
    QStringList keys(running_.begin(), running_.end());
    for (const Entry& entry : queue_) keys.append(entry.key);
    return keys;
}
