#pragma once

#include "data/field_pair.h"

#include <QString>
#include <QStringList>

// The one process-wide connection to SetSeedDirInfo.mdb (an SQLite file). A missing file is
// created with its tables (the five of the operator's data and the work queue); a file that
// exists but is no database fails. Returns 1 or 0.
int OpenDatabase(const QString& path);
void CloseDatabase();
bool IsDatabaseOpen();

// What a select delivered, every cell as text (NULL is the empty text).
struct QueryResult {
    QStringList columns;
    TextRowList rows;
    // False when the statement was refused before its first row (or no database is open): the
    // error has been shown and nothing was read, so a caller keeps what it had. An error after
    // some rows is shown as well; the rows read before it are kept and ok stays true.
    bool ok = false;
};

// Runs a select; its errors are shown through the message box service.
QueryResult RunSelect(const QString& statement);
// The rows of RunSelect alone: empty when the statement failed.
TextRowList SelectRows(const QString& statement);

// Deletes exactly the rows that "select * from <table> ..." selects, whatever its condition,
// order or limit. Returns 1 when the delete ran (whether or not a row matched), else 0 after an
// error (shown); any other form of statement is an error.
int DeleteSelected(const QString& selectStatement);

// Updates every row that `keys` selects, or inserts one when none matches (keys == nullptr: always
// insert; an empty list or all-empty values select every row); deleteMatching deletes them.
// Returns 1 on success, 0 after an error (shown).
int SaveRecord(const FieldPairList& values, const QString& table, const FieldPairList* keys,
               int deleteMatching);

// " [col]='value' and ..." for the non-empty keys, quotes doubled, without the last " and ".
QString BuildKeyCondition(const FieldPairList& keys);

// A table or column name quoted for a statement: "[name]", or, for a name that holds "]" (which
// brackets cannot enclose), the double-quoted form with its quotes doubled.
QString QuoteName(const QString& name);
