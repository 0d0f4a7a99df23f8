/*
 * Inserts, updates, deletes and lists the rows of table WorkQueue through the shared SQLite
 * connection. Each operation fetches the handle only after taking DatabaseLock(), and returns its
 * failure value when no database is open. Writes keep only the cells named in kColumns and bind
 * their values as parameters. Reads return every column of each row as named text, together with
 * the row's id.
 */
#include "data/work_queue_table.h"

#include "data/database.h"
#include "data/sqlite_connection.h"

#include <QStringList>

namespace {
const QString kTable = QStringLiteral("WorkQueue");

// Only the table's own columns are written; a name from elsewhere never reaches the statement.
const QStringList kColumns = {
    QStringLiteral("item_path"),    QStringLiteral("folder"),       QStringLiteral("item_name"),
    QStringLiteral("copy_to"),      QStringLiteral("filter"),       QStringLiteral("copy_mode"),
    QStringLiteral("board_id"),     QStringLiteral("stage"),        QStringLiteral("release_dir"),
    QStringLiteral("torrent_path"), QStringLiteral("release_name"), QStringLiteral("introduction"),
    QStringLiteral("post_fields"),  QStringLiteral("sites_done")};

// Follows the order of kColumns rather than the hash, so names and values line up; a cell such as
// {folder, bogus} yields only [folder].
QStringList KnownColumns(const WorkQueueCells& cells) {
    QStringList columns;
    for (const QString& column : kColumns)
        if (cells.contains(column)) columns.append(column);
    return columns;
}

QStringList Values(const WorkQueueCells& cells, const QStringList& columns) {
    QStringList values;
    for (const QString& column : columns) values.append(cells.value(column));
    return values;
}
}  // namespace

qint64 InsertWorkQueueRow(const WorkQueueCells& cells) {
    const QStringList columns = KnownColumns(cells);
    // With no known cells nothing is written; 0 is the same result a failed write gives.
    if (columns.isEmpty()) return 0;
    QStringList names;
    QStringList marks;
    for (const QString& column : columns) {
        names.append(QuoteName(column));
        marks.append(QStringLiteral("?"));
    }
    // The guard is declared before the Statement, so the statement is finalized while the lock is
    // still held.
    std::lock_guard guard(DatabaseLock());
    sqlite3* db = DatabaseHandle();
    if (!db) return 0;
    Statement insert(db, QStringLiteral("insert into %1 (%2) values (%3)")
                             .arg(QuoteName(kTable), names.join(QLatin1Char(',')),
                                  marks.join(QLatin1Char(','))));
    if (!insert.Ok()) return 0;
    insert.BindAll(Values(cells, columns));
    if (insert.Step() != SQLITE_DONE) return 0;
    // This is read under the same lock, so no other insert on the connection can change the last
    // row id in between.
    return sqlite3_last_insert_rowid(db);
}

bool UpdateWorkQueueRow(qint64 id, const WorkQueueCells& cells) {
    const QStringList columns = KnownColumns(cells);
    // Having nothing to change counts as success here, unlike an insert.
    if (columns.isEmpty()) return true;
    QStringList sets;
    for (const QString& column : columns) sets.append(QuoteName(column) + QStringLiteral("=?"));
    std::lock_guard guard(DatabaseLock());
    sqlite3* db = DatabaseHandle();
    if (!db) return false;
    // The first arg fills %1 and %2 and the second fills %3; the id is a number formatted into the
    // text, not a bound value.
    Statement update(db, QStringLiteral("update %1 set %2 where [id]=%3")
                             .arg(QuoteName(kTable), sets.join(QLatin1Char(',')))
                             .arg(id));
    if (!update.Ok()) return false;
    update.BindAll(Values(cells, columns));
    return update.Step() == SQLITE_DONE;
}

bool DeleteWorkQueueRow(qint64 id) {
    std::lock_guard guard(DatabaseLock());
    sqlite3* db = DatabaseHandle();
    if (!db) return false;
    Statement deletion(db, QStringLiteral("delete from %1 where [id]=%2").arg(QuoteName(kTable)).arg(id));
    // Also true when no row has that id, because a delete that matches nothing still ends with
    // SQLITE_DONE.
    return deletion.Ok() && deletion.Step() == SQLITE_DONE;
}

QList<std::pair<qint64, WorkQueueCells>> SelectWorkQueueRows() {
    QList<std::pair<qint64, WorkQueueCells>> rows;
    std::lock_guard guard(DatabaseLock());
    sqlite3* db = DatabaseHandle();
    if (!db) return rows;
    Statement select(db, QStringLiteral("select * from %1 order by [id]").arg(QuoteName(kTable)));
    if (!select.Ok()) return rows;
    while (select.Step() == SQLITE_ROW) {
        WorkQueueCells cells;
        for (int column = 0; column < select.ColumnCount(); ++column)
            cells.insert(select.ColumnName(column), select.CellText(column));
        // The id comes from the cell named id; without such a column the empty text converts to 0.
        rows.append({cells.value(QStringLiteral("id")).toLongLong(), cells});
    }
    return rows;
}
