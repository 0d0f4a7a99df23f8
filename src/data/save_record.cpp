/*
 * Stores one record in a single transaction: it deletes the rows that its keys select, updates
 * them, or inserts a new row when the update matches none. SaveRecord takes the shared database
 * lock and calls SaveInTransaction, which wraps Save in BEGIN IMMEDIATE and then COMMIT or
 * ROLLBACK. Save chooses Delete, or Update followed by Insert. Values and keys are bound as
 * parameters, and names pass through QuoteName. Errors travel back as text and are shown only
 * after the lock is released.
 */
#include "data/database.h"
#include "data/sqlite_connection.h"
#include "support/message_box.h"

namespace {
// The keys with a value, as a " [a]=? and [b]=?" condition with the values bound in order;
// " 1" (every row) when no key has a value. Binding keeps a value from ever being read as SQL.
struct Condition {
    QString text;
    QStringList values;
};

// Keys a='x' and b='' give the text " [a]=?" with the values ["x"]; the order of the values
// matches the order of the placeholders.
Condition ConditionOf(const FieldPairList& keys) {
    QStringList terms;
    Condition condition;
    for (const FieldPair& key : keys) {
        if (key.value.isEmpty()) continue;
        terms.append(QuoteName(key.name) + QStringLiteral("=?"));
        condition.values.append(key.value);
    }
    condition.text = terms.isEmpty() ? QStringLiteral(" 1")
                                     : QStringLiteral(" ") + terms.join(QStringLiteral(" and "));
    return condition;
}

QStringList NamesOf(const FieldPairList& pairs) {
    QStringList names;
    for (const FieldPair& pair : pairs) names.append(QuoteName(pair.name));
    return names;
}

QStringList ValuesOf(const FieldPairList& pairs) {
    QStringList values;
    for (const FieldPair& pair : pairs) values.append(pair.value);
    return values;
}

// Runs a statement with its parameters; an empty text on success, else the database's words.
QString Run(sqlite3* db, const QString& sql, const QStringList& parameters) {
    Statement statement(db, sql);
    if (!statement.Ok()) return DatabaseErrorText(db);
    statement.BindAll(parameters);
    if (statement.Step() != SQLITE_DONE) return DatabaseErrorText(db);
    return QString();
}

QString Delete(sqlite3* db, const QString& table, const FieldPairList* keys) {
    // A null key list deletes the whole table; an empty or all-empty list reaches the same result
    // through the " 1" condition.
    if (!keys) return Run(db, QStringLiteral("delete from ") + QuoteName(table), {});
    const Condition condition = ConditionOf(*keys);
    return Run(db,
               QStringLiteral("delete from ") + QuoteName(table) + QStringLiteral(" where") +
                   condition.text,
               condition.values);
}

QString Insert(sqlite3* db, const FieldPairList& values, const QString& table) {
    // With no values, every column takes its declared default, such as the insert time stamp of
    // PostLog or WorkQueue.
    if (values.isEmpty())
        return Run(
            db,
            QStringLiteral("insert into ") + QuoteName(table) + QStringLiteral(" default values"),
            {});
    QStringList marks;
    // One placeholder per value, so values a and b give "insert into [t] ([a], [b]) values (?,
    // ?)".
    for (qsizetype i = 0; i < values.size(); ++i) marks.append(QStringLiteral("?"));
    return Run(db,
               QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(QuoteName(table), NamesOf(values).join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", "))),
               ValuesOf(values));
}

// Every matching row receives all the values, key columns included; `matched` tells whether
// any row matched.
QString Update(sqlite3* db, const FieldPairList& values, const QString& table,
               const FieldPairList& keys, bool& matched) {
    const Condition condition = ConditionOf(keys);
    // With nothing to set, an update statement cannot be formed, so a select only checks whether
    // any row matches; a match then keeps Save from inserting.
    if (values.isEmpty()) {
        Statement probe(db, QStringLiteral("select 1 from ") + QuoteName(table) +
                                QStringLiteral(" where") + condition.text);
        if (!probe.Ok()) return DatabaseErrorText(db);
        probe.BindAll(condition.values);
        const int step = probe.Step();
        if (step != SQLITE_ROW && step != SQLITE_DONE) return DatabaseErrorText(db);
        matched = step == SQLITE_ROW;
        return QString();
    }
    QStringList assignments;
    for (const QString& name : NamesOf(values)) assignments.append(name + QStringLiteral("=?"));
    Statement update(db, QStringLiteral("update %1 set %2 where")
                                 .arg(QuoteName(table), assignments.join(QStringLiteral(", "))) +
                             condition.text);
    if (!update.Ok()) return DatabaseErrorText(db);
    update.BindAll(ValuesOf(values));
    // The key placeholders follow the value placeholders, so with two values the first key binds
    // at index 3.
    update.BindAll(condition.values, static_cast<int>(values.size()) + 1);
    if (update.Step() != SQLITE_DONE) return DatabaseErrorText(db);
    // A count of zero means that no row met the condition, and Save then falls back to an insert.
    matched = sqlite3_changes(db) > 0;
    return QString();
}

QString Save(sqlite3* db, const FieldPairList& values, const QString& table,
             const FieldPairList* keys, int deleteMatching) {
    // A delete ignores the values.
    if (deleteMatching == 1) return Delete(db, table, keys);
    if (keys) {
        bool matched = false;
        const QString error = Update(db, values, table, *keys, matched);
        // An update error is returned without trying the insert; only an update that succeeded and
        // matched nothing falls through to Insert.
        if (!error.isEmpty() || matched) return error;
    }
    return Insert(db, values, table);
}

// One transaction per call: either the whole record is stored or nothing is.
QString SaveInTransaction(sqlite3* db, const FieldPairList& values, const QString& table,
                          const FieldPairList* keys, int deleteMatching) {
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here before any
    // change is made.
    if (!Execute(db, QStringLiteral("BEGIN IMMEDIATE"))) return DatabaseErrorText(db);
    QString error = Save(db, values, table, keys, deleteMatching);
    if (error.isEmpty() && !Execute(db, QStringLiteral("COMMIT"))) error = DatabaseErrorText(db);
    // Any failure, a failed COMMIT included, rolls back, so no part of the record remains.
    if (!error.isEmpty()) Execute(db, QStringLiteral("ROLLBACK"));
    return error;
}
}  // namespace

int SaveRecord(const FieldPairList& values, const QString& table, const FieldPairList* keys,
               int deleteMatching) {
    QString error;
    {
        std::lock_guard guard(DatabaseLock());
        sqlite3* db = DatabaseHandle();
        error = db ? SaveInTransaction(db, values, table, keys, deleteMatching) : NotOpenText();
    }
    if (error.isEmpty()) return 1;
    // Shown after the lock is released (see RunSelect). The wording is the same for every error.
    const FieldPair first = values.value(0);
    ShowMessage(error, QStringLiteral("(%1:%2:%3)主键冲突，可能有相关记录已经添加！")
                           .arg(first.name, first.value, error));
    return 0;
}
