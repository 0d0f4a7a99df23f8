#include "data/database.h"
#include "data/query_target.h"
#include "data/sqlite_connection.h"
#include "support/message_box.h"

#include <QRegularExpression>

namespace {
enum class TargetKind { none, list, combo };

TargetKind KindOf(const QString& kind) {
    // The sortable list is filled through the same calls; its SetItemText keeps the texts in its
    // own row store.
    if (kind.compare(QLatin1String("CListCtrl"), Qt::CaseInsensitive) == 0 ||
        kind.compare(QLatin1String("SortableList"), Qt::CaseInsensitive) == 0)
        return TargetKind::list;
    if (kind.compare(QLatin1String("CComboBox"), Qt::CaseInsensitive) == 0)
        return TargetKind::combo;
    return TargetKind::none;
}

void ClearTarget(QueryTarget& target, TargetKind kind) {
    if (kind == TargetKind::list) target.DeleteAllItems();
    if (kind == TargetKind::combo) target.ResetContent();
}

void FillTarget(QueryTarget& target, TargetKind kind, const TextRow& row) {
    if (kind == TargetKind::combo) {
        target.AddString(row.value(0));
        return;
    }
    if (kind != TargetKind::list) return;
    const int item = target.InsertItem(target.GetItemCount(), QString());
    if (item < 0) return;
    // As many columns as the list has; columns beyond the row's cells stay empty.
    const int columns = std::min<int>(target.GetColumnCount(), row.size());
    for (int column = 0; column < columns; ++column)
        target.SetItemText(item, column, row.at(column));
}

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

int DeleteSelected(sqlite3* db, const QString& select, QString& error) {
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

int ReadRows(sqlite3* db, const QString& select, QueryTarget* target, TargetKind kind,
             TextRowList* rows, int withHeader, QString& error) {
    Statement query(db, select);
    if (!query.Ok()) {
        error = DatabaseErrorText(db);
        return 0;
    }
    // The first step runs the query; only once it has run are the caller's rows and control
    // cleared, so a statement that fails leaves both as they were.
    int step = query.Step();
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        error = DatabaseErrorText(db);
        return 0;
    }
    if (rows) rows->clear();
    const int columns = query.ColumnCount();
    if (withHeader == 1 && rows) {
        TextRow names;
        for (int column = 0; column < columns; ++column) names.append(query.ColumnName(column));
        rows->append(names);
    }
    if (target) {
        target->SetRedraw(false);
        ClearTarget(*target, kind);
    }
    bool readAny = false;
    for (; step == SQLITE_ROW; step = query.Step()) {
        TextRow row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column) row.append(query.CellText(column));
        if (rows) rows->append(row);
        if (target) FillTarget(*target, kind, row);
        readAny = true;
    }
    if (step != SQLITE_DONE) error = DatabaseErrorText(db);
    if (target) target->SetRedraw(true);
    return readAny ? 1 : 0;
}
}  // namespace

int LoadQuery(const QString& statement, QueryTarget* target, int deleteMatching, TextRowList* rows,
              const QString& targetKind, int withHeader) {
    QString error;
    int result = 0;
    {
        std::lock_guard guard(DatabaseLock());
        sqlite3* db = DatabaseHandle();
        if (!db)
            error = NotOpenText();
        else if (deleteMatching == 1)
            result = DeleteSelected(db, statement, error);
        else
            result = ReadRows(db, statement, target, KindOf(targetKind), rows, withHeader, error);
    }
    // Shown after the lock is released: the window program shows it on the UI thread, and a
    // worker waiting for that must not keep the UI thread from the database meanwhile.
    if (!error.isEmpty()) ShowMessage(error);
    return result;
}
