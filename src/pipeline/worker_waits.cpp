/*
 * Keeps worker settings for the whole process and a stop flag. The two wait lengths are atomics
 * that SetWorkerWaits stores and CurrentWorkerWaits reads. WorkerPause sleeps on a condition
 * variable that StopWorkers wakes, and ResumeWorkers clears the flag without waking anyone.
 */
#include "pipeline/worker_waits.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {
std::atomic<long long> sfvLookupMs{3000};
std::atomic<long long> readinessPauseMs{60000};

std::mutex stopLock;
std::condition_variable stopped;
bool stopping = false;  // guarded by stopLock
}  // namespace

void SetWorkerWaits(const WorkerWaits& waits) {
    sfvLookupMs = waits.sfvLookup.count();
    readinessPauseMs = waits.readinessPause.count();
}

WorkerWaits CurrentWorkerWaits() {
    WorkerWaits waits;
    waits.sfvLookup = std::chrono::milliseconds(sfvLookupMs.load());
    // quietPeriod is not kept here, so the returned value always has its default.
    waits.readinessPause = std::chrono::milliseconds(readinessPauseMs.load());
    return waits;
}

bool WorkerPause(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopLock);
    // True when the full duration passed; false as soon as the flag is set, or at once when it
    // already is.
    return !stopped.wait_for(lock, duration, [] { return stopping; });
}

void StopWorkers() {
    {
        std::lock_guard lock(stopLock);
        stopping = true;
    }
    stopped.notify_all();
}

void ResumeWorkers() {
    std::lock_guard lock(stopLock);
    stopping = false;
}

bool WorkersStopped() {
    std::lock_guard lock(stopLock);
    return stopping;
}
