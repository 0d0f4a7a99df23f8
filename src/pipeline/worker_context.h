#pragma once

#include "config/options.h"
#include "config/post_settings.h"
#include "config/run_config.h"
#include "pipeline/pipeline_events.h"
#include "pipeline/release_sink.h"
#include "pipeline/work_journal.h"
#include "pipeline/worker_waits.h"
#include "pipeline/write_close_log.h"

#include <stop_token>

// What a processing worker is given when it starts: the settings it keeps for its whole run, the
// objects it reports to, and the stop token that every one of its waits observes. Pointers that
// are null are simply not used (tests leave out what they do not look at).
struct WorkerContext {
    RunConfigPtr config = std::make_shared<const RunConfig>();
    const Options* options = nullptr;
    LatestPostSettings* latestPostSettings = nullptr;
    ReleaseSink* sink = nullptr;
    PipelineEvents* events = nullptr;
    WorkJournal* journal = nullptr;
    const WriteCloseLog* closes = nullptr;  // the closes the watchers saw
    bool resumed = false;                   // the item comes from an earlier run's queue
    WorkerWaits waits;
    std::stop_token stop;
};
