#pragma once

#include "config/monitored_folder.h"
#include "pipeline/work_item.h"
#include "pipeline/worker_context.h"

// How placing an item ended.
enum class Placement {
    Placed,     // the release folder holds the item; the plan names it and its torrent
    Stopped,    // the program is stopping: the item stays in the queue at its stage
    Vanished,   // the item was deleted or renamed before it was complete
    Unreadable, // the item could not be read, try after try
    NoSpace,    // the disk filled while the item was placed: nothing of it is published
    Damaged,    // the archive set is damaged or a volume is missing: nothing of it is published
};

// Waits until the item is ready, then places it (extract, copy or move by the copy mode, the
// promotion tag and the type), adds the promotional files and works out the names.
Placement PlaceRelease(const WorkerContext& context, MonitoredFolder& record, ReleasePlan& plan);
