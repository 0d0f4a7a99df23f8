#include "data/sqlite_connection.h"

#include "data/database.h"

#include <QFileInfo>

namespace {
std::mutex lock;
sqlite3* handle = nullptr;  // guarded by lock

// Another process holding a write lock is waited for this long before a statement fails.
constexpr int kBusyTimeoutMs = 5000;

void CloseHandle() {
    if (handle) sqlite3_close_v2(handle);
    handle = nullptr;
}

// Opening is lazy in SQLite: the first read of the file tells whether it is a database at all.
bool IsDatabase(sqlite3* db) {
    Statement probe(db, QStringLiteral("select count(*) from sqlite_master"));
    return probe.Ok() && probe.Step() == SQLITE_ROW;
}

void Configure(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A double-quoted name that matches no column must fail, not turn into a text literal.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}
}  // namespace

std::mutex& DatabaseLock() { return lock; }

sqlite3* DatabaseHandle() { return handle; }

QString DatabaseErrorText(sqlite3* db) {
    // A text of only white space or comments compiles to nothing without raising an error.
    if (sqlite3_errcode(db) == SQLITE_OK) return QStringLiteral("not an SQL statement");
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}

QString NotOpenText() { return QStringLiteral("the database is not open"); }

int OpenDatabase(const QString& path) {
    std::lock_guard guard(lock);
    CloseHandle();
    // Only a missing file is created; an existing one must already be a database.
    const bool existed = QFileInfo::exists(path);
    const int flags = SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return 0;
    }
    Configure(db);
    if (!IsDatabase(db)) {
        sqlite3_close_v2(db);
        return 0;
    }
    // A read-only file is opened for reading; its writes fail with the database's message.
    if (sqlite3_db_readonly(db, "main") != 1) {
        Execute(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!PrepareSchema(db)) {
            sqlite3_close_v2(db);
            return 0;
        }
    }
    handle = db;
    return 1;
}

void CloseDatabase() {
    std::lock_guard guard(lock);
    CloseHandle();
}

bool IsDatabaseOpen() {
    std::lock_guard guard(lock);
    return handle != nullptr;
}

Statement::Statement(sqlite3* db, const QString& sql) {
    sqlite3_prepare16_v2(db, sql.utf16(), static_cast<int>(sql.size() * 2), &stmt_, nullptr);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::Bind(int index, const QString& value) {
    sqlite3_bind_text16(stmt_, index, value.utf16(), static_cast<int>(value.size() * 2),
                        SQLITE_TRANSIENT);
}

void Statement::BindAll(const QStringList& values, int first) {
    for (int i = 0; i < values.size(); ++i) Bind(first + i, values.at(i));
}

int Statement::Step() { return sqlite3_step(stmt_); }

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::ColumnName(int column) const {
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(stmt_, column)));
}

QString Statement::CellText(int column) const {
    const void* text = sqlite3_column_text16(stmt_, column);
    if (!text) return QString();
    const int bytes = sqlite3_column_bytes16(stmt_, column);
    return QString::fromUtf16(static_cast<const char16_t*>(text), bytes / 2);
}

bool Execute(sqlite3* db, const QString& sql) {
    Statement statement(db, sql);
    if (!statement.Ok()) return false;
    const int rc = statement.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}
