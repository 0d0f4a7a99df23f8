#include "data/sqlite_connection.h"

#include <QStringList>

namespace {
// Raised whenever a later version changes the tables; PrepareSchema then migrates. Version 2 added
// the work queue; every step is "if not exists", so an older file gains what it lacks.
constexpr int kSchemaVersion = 2;

// The five tables of the operator's data have text columns, in the positions the program reads them
// by. PostLog's fourth column is filled
// by the database at insert, to the millisecond, so that the log can list the newest first.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS [config] ("
    "[Parameter] TEXT UNIQUE, [SetValue] TEXT)",

    "CREATE TABLE IF NOT EXISTS [Globalset] ("
    "[种子自动存放目录] TEXT, [BT文件存放目录] TEXT, [宣传文件存放目录] TEXT, [Tracker] TEXT, "
    "[Node] TEXT, [触发做种的文件类型] TEXT, [网站信息] TEXT)",

    "CREATE TABLE IF NOT EXISTS [SeedDirInf] ("
    "[待监控文件夹] TEXT UNIQUE, [拷贝另存路径] TEXT, [过滤字符] TEXT, [自动上传CID] TEXT, "
    "[复制另存模式] TEXT)",

    "CREATE TABLE IF NOT EXISTS [PostLog] ("
    "[种子路径] TEXT, [文件路径] TEXT, [已发布] TEXT, "
    "[添加时间] TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')), "
    "[CID] TEXT, [网站] TEXT, UNIQUE ([文件路径], [网站]))",

    "CREATE TABLE IF NOT EXISTS [introduction] ("
    "[特征字符串] TEXT UNIQUE, [文件路径] TEXT)",

    // Items accepted and not finished yet, with the stage each has reached, so that a restart
    // resumes them; a row leaves when its item is done.
    "CREATE TABLE IF NOT EXISTS [WorkQueue] ("
    "[id] INTEGER PRIMARY KEY AUTOINCREMENT, [item_path] TEXT, [folder] TEXT, [item_name] TEXT, "
    "[copy_to] TEXT, [filter] TEXT, [copy_mode] INTEGER, [board_id] INTEGER, [stage] INTEGER, "
    "[release_dir] TEXT, [torrent_path] TEXT, [release_name] TEXT, [introduction] TEXT, "
    "[post_fields] TEXT, [sites_done] INTEGER, "
    "[added] TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')))",
};

int SchemaVersion(sqlite3* db) {
    Statement version(db, QStringLiteral("PRAGMA user_version"));
    if (!version.Ok() || version.Step() != SQLITE_ROW) return -1;
    return version.CellText(0).toInt();
}
}  // namespace

bool PrepareSchema(sqlite3* db) {
    const int version = SchemaVersion(db);
    if (version < 0) return false;
    if (version >= kSchemaVersion) return true;
    // Tables that already exist (a file made by hand) are kept as they are.
    QStringList steps = {QStringLiteral("BEGIN IMMEDIATE")};
    for (const char* table : kTables) steps.append(QString::fromUtf8(table));
    steps.append(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    steps.append(QStringLiteral("COMMIT"));
    for (const QString& step : steps) {
        if (!Execute(db, step)) {
            Execute(db, QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return true;
}
