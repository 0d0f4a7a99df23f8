/*
 * Runs each accepted item's ProcessUpload on its own thread and keeps those threads in one
 * process-wide registry. A worker reports its end by lowering the running count and adding its
 * thread id to the finished list. The next StartWorker or WaitForRunningWorkers joins those
 * threads and drops them under the same lock. While a launcher is set, records go to it instead
 * and no thread starts.
 */
#include "pipeline/start_worker.h"

#include "pipeline/place_release.h"
#include "support/log_writer.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace {
struct Registry {
    std::mutex lock;
    std::condition_variable ended;
    std::list<std::thread> threads;
    // Ids of workers that have ended but are not joined yet; a thread cannot join itself, so a
    // later call does it.
    std::vector<std::thread::id> finished;
    int running = 0;
    WorkerLauncher launcher;

    // Joins the workers that have said they are done; called with the lock held.
    void JoinFinished() {
        for (const std::thread::id id : finished) {
            for (auto it = threads.begin(); it != threads.end(); ++it) {
                if (it->get_id() != id) continue;
                // The worker has already released the lock after adding its id, so this join waits
                // only for its notify and return.
                it->join();
                threads.erase(it);
                break;
            }
        }
        finished.clear();
    }
};

// Never destroyed: a worker still running when the process exits must not find it gone.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

void RunWorker(MonitoredFolder record) {
    try {
        // Exceptions are logged here so that none reaches the end of the thread, where it would
        // call std::terminate.
        ProcessUpload(std::move(record));
    } catch (const std::exception& error) {
        LogLine(QStringLiteral("copyormove_pro:") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        LogLine(QStringLiteral("copyormove_pro:unknown error"));
    }
    Registry& registry = TheRegistry();
    {
        std::lock_guard lock(registry.lock);
        --registry.running;
        // The count drops only after ProcessUpload returns, so a running count of 0 means all the
        // work is finished.
        registry.finished.push_back(std::this_thread::get_id());
    }
    registry.ended.notify_all();
}
}  // namespace

void StartWorker(MonitoredFolder record) {
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.lock);
    if (registry.launcher) {
        const WorkerLauncher launcher = registry.launcher;
        lock.unlock();
        // The launcher is called with the lock released, so it may call back into this registry.
        launcher(record);
        return;
    }
    registry.JoinFinished();
    // The count is raised before the thread exists, so WaitForRunningWorkers cannot miss a worker
    // that is just starting. It is undone if the thread cannot be created.
    ++registry.running;
    try {
        registry.threads.emplace_back(RunWorker, std::move(record));
    } catch (const std::system_error& error) {
        --registry.running;
        LogLine(QStringLiteral("StartWorker:") + QString::fromLocal8Bit(error.what()));
    }
}

void WaitForRunningWorkers() {
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.lock);
    registry.ended.wait(lock, [&] { return registry.running == 0; });
    registry.JoinFinished();
}

int RunningWorkerCount() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    return registry.running;
}

void SetWorkerLauncher(WorkerLauncher launcher) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    registry.launcher = std::move(launcher);
}
