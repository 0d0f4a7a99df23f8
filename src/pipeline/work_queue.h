#pragma once

#include "pipeline/work_journal.h"

// The work journal kept in the program's database (table WorkQueue). Each step is one write;
// a write that fails is logged and the item goes on (it then resumes from an earlier stage).
class DatabaseWorkJournal : public WorkJournal {
public:
    void Add(WorkItem& item) override;
    void Update(const WorkItem& item) override;
    void Remove(const WorkItem& item) override;
    QList<WorkItem> Unfinished() override;
};

// The release's post fields as stored with its queue row, and back.
QString PostFieldsText(const PostSettings& fields);
PostSettings PostFieldsFromText(const QString& text);
