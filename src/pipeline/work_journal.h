#pragma once

#include "pipeline/work_item.h"

#include <QList>

// Where an item's progress is kept so that it survives a stop, a crash or a restart. Every call
// is one durable step: once it returns, a process killed at any later moment resumes from it.
class WorkJournal {
public:
    virtual ~WorkJournal() = default;
    // Records a newly accepted item at stage Waiting and sets its id.
    virtual void Add(WorkItem& item) = 0;
    // Records the item's stage and what came with it (plan, fields, sites attempted).
    virtual void Update(const WorkItem& item) = 0;
    // The item is done (published, or ended for good): it leaves the queue.
    virtual void Remove(const WorkItem& item) = 0;
    // Every unfinished item, oldest first.
    virtual QList<WorkItem> Unfinished() = 0;
};
