#pragma once

#include "config/monitored_folder.h"

#include <functional>

// Starts the processing worker ProcessUpload on its own thread with `record`, which the worker
// owns from now on; returns at once. The threads are kept in a registry so that the program can
// wait for them (a one-off run, tests); they are never stopped from outside.
void StartWorker(MonitoredFolder record);

// Blocks until every worker started so far has ended, and joins them.
void WaitForRunningWorkers();
int RunningWorkerCount();

// Tests take the records instead of starting workers; an empty function restores the workers.
using WorkerLauncher = std::function<void(const MonitoredFolder&)>;
void SetWorkerLauncher(WorkerLauncher launcher);
