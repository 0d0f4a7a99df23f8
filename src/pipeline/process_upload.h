#pragma once

#include "pipeline/work_item.h"
#include "pipeline/worker_context.h"

// The processing worker: takes an item from the stage it has reached to the end (placed, torrent
// written, every site attempted), recording each step in the journal, and removes it from the
// queue when it is done or ended for good. A stop request leaves it in the queue at its stage.
// Returns 1 when the release's torrent was written (now or before a restart) and its sites were
// attempted, 0 when the item ended without one, -1 when a stop left it in the queue.
int ProcessUpload(const WorkerContext& context, WorkItem item);
