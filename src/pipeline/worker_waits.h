#pragma once

#include <chrono>

// The waits of a processing worker. The defaults are the program's; tests shorten them.
struct WorkerWaits {
    // Once, before the .sfv companion is looked up (lets an FTP client finish writing it).
    std::chrono::milliseconds sfvLookup{3000};
    // Between two readiness attempts.
    std::chrono::milliseconds readinessPause{60000};
};

void SetWorkerWaits(const WorkerWaits& waits);
WorkerWaits CurrentWorkerWaits();

// Sleeps for `duration`; returns false at once (or as soon as it happens) when the workers are
// being stopped.
bool WorkerPause(std::chrono::milliseconds duration);

// Ends the pauses of every worker: a worker still waiting for its item to become ready abandons
// it. Work already under way (placing, hashing, publishing) is not interrupted. For exit and tests.
void StopWorkers();
// Lets workers wait again (tests, after StopWorkers).
void ResumeWorkers();
bool WorkersStopped();
