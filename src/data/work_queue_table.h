#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// The rows of table WorkQueue, each a set of named cells (the column names of the table). Unlike
// the operator's tables, a failure here shows no message: the caller logs it and goes on.
using WorkQueueCells = QHash<QString, QString>;

// Inserts a row; its id, or 0 when it could not be written.
qint64 InsertWorkQueueRow(const WorkQueueCells& cells);
// Sets the given cells of row `id`; false when it could not be written.
bool UpdateWorkQueueRow(qint64 id, const WorkQueueCells& cells);
bool DeleteWorkQueueRow(qint64 id);
// Every row with its id, oldest first.
QList<std::pair<qint64, WorkQueueCells>> SelectWorkQueueRows();
