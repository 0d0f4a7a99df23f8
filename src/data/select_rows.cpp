#include "data/database.h"
#include "data/sqlite_connection.h"
#include "support/message_box.h"

#include <QRegularExpression>

namespace {

// The callers select with "select * from <table> <rest>"; the rows that select returns are the
// rows to delete, whatever its condition, order or limit.
QString DeleteStatementFor(const QString& select) {
    static const QRegularExpression form(
        QStringLiteral(
            R"(^\s*select\s+\*\s+from\s+(\[[^\]]*\]|"(?:[^"]|"")*"|[^\s\[\]"(),;]+)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(select);
    if (!match.hasMatch()) return QString();
    const QString table = match.captured(1);
    return QStringLiteral("delete from %1 where rowid in (select rowid from %1%2)")
        .arg(table, match.captured(2));
}

int DeleteRows(sqlite3* db, const QString& select, QString& error) {
    const QString statement = DeleteStatementFor(select);
    if (statement.isEmpty()) {
        error = QStringLiteral("only \"select * from <table> ...\" can select rows to delete");
        return 0;
    }
    Statement deletion(db, statement);
    if (!deletion.Ok() || deletion.Step() != SQLITE_DONE) {
        error = DatabaseErrorText(db);
        return 0;
    }
    return 1;
}

QueryResult ReadRows(sqlite3* db, const QString& select, QString& error) {
    QueryResult result;
    Statement query(db, select);
    if (!query.Ok()) {
        error = DatabaseErrorText(db);
        return result;
    }
    // The first step runs the query; a statement that fails there delivers nothing at all.
    int step = query.Step();
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        error = DatabaseErrorText(db);
        return result;
    }
    result.ok = true;
    const int columns = query.ColumnCount();
    for (int column = 0; column < columns; ++column)
        result.columns.append(query.ColumnName(column));
    for (; step == SQLITE_ROW; step = query.Step()) {
        TextRow row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column) row.append(query.CellText(column));
        result.rows.append(std::move(row));
    }
    if (step != SQLITE_DONE) error = DatabaseErrorText(db);
    return result;
}

// Runs `work` on the open connection while holding the lock, and shows the error it leaves (or
// the missing connection) once the lock is released: the window program shows it on the UI
// thread, and a worker waiting for that must not keep the UI thread from the database meanwhile.
template <typename Work>
void WithDatabase(Work&& work) {
    QString error;
    {
        std::lock_guard guard(DatabaseLock());
        if (sqlite3* db = DatabaseHandle())
            work(db, error);
        else
            error = NotOpenText();
    }
    if (!error.isEmpty()) ShowMessage(error);
}

}  // namespace

QueryResult RunSelect(const QString& statement) {
    QueryResult result;
    WithDatabase([&](sqlite3* db, QString& error) { result = ReadRows(db, statement, error); });
    return result;
}

TextRowList SelectRows(const QString& statement) { return RunSelect(statement).rows; }

int DeleteSelected(const QString& selectStatement) {
    int result = 0;
    WithDatabase(
        [&](sqlite3* db, QString& error) { result = DeleteRows(db, selectStatement, error); });
    return result;
}
