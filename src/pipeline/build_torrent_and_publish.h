#pragma once

#include "pipeline/work_item.h"
#include "pipeline/worker_context.h"

// Prepares the release's post fields, builds and writes its .torrent (whole or not at all), keeps
// the DownBack copy and gives every site its row at "0". Moves the item to TorrentMade and returns
// 1; 0 when no torrent was written (nothing to describe, unreadable content, torrent folder not
// writable): the item then ends. Runs on the worker's thread.
int BuildReleaseTorrent(const WorkerContext& context, WorkItem& item);

// Publishes the release on every site not attempted yet, in the configured order, recording each
// step in the journal (with automatic publishing off, the rows at "0" are all there is to do).
// Returns false when a stop ended it between two sites: the rest stays in the queue.
bool PublishOnSites(const WorkerContext& context, WorkItem& item);
