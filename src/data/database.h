#pragma once

#include "data/field_pair.h"

#include <QString>

class QueryTarget;

// The one process-wide connection to SetSeedDirInfo.mdb (an SQLite file). A missing file is
// created with the five tables; a file that exists but is no database fails. Returns 1 or 0.
int OpenDatabase(const QString& path);
void CloseDatabase();
bool IsDatabaseOpen();

// Runs a select and delivers its rows as text into `rows` and/or `target` (of `targetKind`:
// "", "CListCtrl", "SortableList" or "CComboBox", any case), or deletes the rows it selects.
// Returns 1 when a row was read (or the delete pass completed), else 0. Errors are shown.
int LoadQuery(const QString& statement, QueryTarget* target, int deleteMatching, TextRowList* rows,
              const QString& targetKind, int withHeader);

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
