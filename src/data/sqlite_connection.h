#pragma once

// Internal to the data layer: the one SQLite connection, the lock that every operation holds from
// its first step to its last, and a prepared statement that cleans up after itself. Nothing
// outside src/data includes this header, so no SQLite type leaves the layer.

#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include <mutex>

std::mutex& DatabaseLock();
// The open connection or nullptr; only while DatabaseLock() is held.
sqlite3* DatabaseHandle();

// The connection's last error as the database words it.
QString DatabaseErrorText(sqlite3* db);
// The text shown when an operation finds no open connection.
QString NotOpenText();

// Creates the five tables in a new or empty database and records the schema version; a database
// that already carries the version is left as it is. False after an error.
bool PrepareSchema(sqlite3* db);

class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // False when the text did not compile (or held no statement).
    bool Ok() const { return stmt_ != nullptr; }
    void Bind(int index, const QString& value);
    void BindAll(const QStringList& values, int first = 1);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    // The text of a cell; NULL is the empty text.
    QString CellText(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs one statement without parameters; SQLITE_OK or SQLITE_DONE/ROW mean success.
bool Execute(sqlite3* db, const QString& sql);
