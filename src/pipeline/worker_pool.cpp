#include "pipeline/worker_pool.h"

#include "support/log_writer.h"

#include <algorithm>

WorkerPool::WorkerPool(int threads) {
    threads = std::max(1, threads);
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(stop_.get_token()); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Submit(const QString& key, Job job) {
    {
        std::lock_guard lock(lock_);
        if (stopping_) return false;
        if (std::find(running_.begin(), running_.end(), key) != running_.end()) return false;
        for (const Entry& entry : queue_)
            if (entry.key == key) return false;
        queue_.push_back({key, std::move(job)});
    }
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
        changed_.wait(lock, stop, [this] { return !queue_.empty(); });
        if (stop.stop_requested()) return;
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        running_.push_back(entry.key);
        lock.unlock();
        try {
            entry.job(stop);
        } catch (const std::exception& error) {
            LogLine(QStringLiteral("copyormove_pro:") + QString::fromLocal8Bit(error.what()));
        } catch (...) {
            LogLine(QStringLiteral("copyormove_pro:unknown error"));
        }
        entry.job = nullptr;  // what the job holds goes before the item counts as done
        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), entry.key));
        changed_.notify_all();
    }
}

void WorkerPool::WaitIdle() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return stopping_ || (queue_.empty() && running_.empty()); });
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(lock_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        queue_.clear();
    }
    stop_.request_stop();
    changed_.notify_all();
    threads_.clear();  // joins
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
