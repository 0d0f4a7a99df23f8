/*
 * Builds and reads back the program folder of a whole-program test. The constructor makes the
 * home, runtime and config folders in the sandbox. Prepare opens the program's database through
 * OpenDatabase, SaveRecord and CloseDatabase, writes the global settings, options, earlier
 * publication-log rows and monitored folders, then closes the database; it runs before the program
 * starts. PostLog, WorkQueue and IntegrityCheck each open their own read-only SQLite connection
 * for one query, so they can read while the program holds the file. The log readers re-read
 * magnet.log on every call.
 */
#include "program_home.h"

#include "common/text_bytes.h"

#include "data/database.h"
#include "data/table_names.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace {

// Prepare's globalset list fills these columns by position, so its seven values must keep this
// order.
const QStringList kGlobalsetColumns = {
    QStringLiteral("种子自动存放目录"), QStringLiteral("BT文件存放目录"),
    QStringLiteral("宣传文件存放目录"), QStringLiteral("Tracker"),
    QStringLiteral("Node"),            QStringLiteral("触发做种的文件类型"),
    QStringLiteral("网站信息")};
// Each monitored-folder row from ProgramSetup is paired with these five columns by position;
// UploadTest::FolderRow builds rows of exactly this shape.
const QStringList kSeedDirInfColumns = {
    QStringLiteral("待监控文件夹"), QStringLiteral("拷贝另存路径"), QStringLiteral("过滤字符"),
    QStringLiteral("自动上传CID"), QStringLiteral("复制另存模式")};

// The `added` column is absent here, so the database fills it; reading back with select *
// therefore yields six columns.
const QStringList kPostLogColumns = {
    QStringLiteral("种子路径"), QStringLiteral("文件路径"), QStringLiteral("已发布"),
    QStringLiteral("CID"), QStringLiteral("网站")};

// Writes one option row with Parameter as its only key field, and is true only when SaveRecord
// returns 1. It works only between Prepare's OpenDatabase and CloseDatabase.
bool SaveOption(const QString& key, const QString& value) {
    const FieldPairList keys = {{QStringLiteral("Parameter"), key}};
    return SaveRecord({{QStringLiteral("Parameter"), key}, {QStringLiteral("SetValue"), value}},
                      kConfigTable, &keys, 0) == 1;
}

// A read-only connection that waits for the program's writes instead of failing on them.
class ReadOnlyDatabase {
public:
    // The 5000 ms busy timeout lets each read wait up to five seconds for the program's write lock
    // instead of failing at once with SQLITE_BUSY. When the open fails, the timeout is skipped,
    // and Select reports the handle's error at prepare.
    explicit ReadOnlyDatabase(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK)
            sqlite3_busy_timeout(db_, 5000);
    }
    ~ReadOnlyDatabase() { sqlite3_close(db_); }
    // Copies are deleted so the handle is closed exactly once.
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    // Every row of the statement as texts; false (with `error`) when it failed.
    bool Select(const char* sql, QList<QStringList>& rows, QString& error) {
        sqlite3_stmt* statement = nullptr;
        // A statement that cannot be prepared leaves `rows` untouched and reports the handle's
        // message.
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            // Every column is read as text; a NULL value comes back as an empty string.
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                row.append(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, column))));
            rows.append(row);
        }
        // A step ending on anything but SQLITE_DONE, such as SQLITE_BUSY after the timeout, sets
        // `error`, but the rows appended so far stay in `rows`.
        if (step != SQLITE_DONE) error = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(statement);
        return step == SQLITE_DONE;
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace

QString SiteDomain(const QString& name) { return QStringLiteral("127.0.0.1/") + name; }

// Appends the account, password, type 1 and board 0 fields in the order ProgramSetup::sites
// documents.
QString SiteRecord(const QString& name) {
    return SiteDomain(name) + QStringLiteral(":tester:secret:1:0");
}

ProgramHome::ProgramHome(const Sandbox& box)
    : home_(box.File(QStringLiteral("home"))),
      runtime_(box.File(QStringLiteral("run"))),
      config_(box.File(QStringLiteral("config"))) {
    QDir().mkpath(home_);
    QDir().mkpath(config_);
    QDir().mkpath(runtime_);
    // A runtime folder is the user's alone; the single-instance socket refuses anything else.
    QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    box.Write(QStringLiteral("home/needlog.ini"), QByteArray());
}

QString ProgramHome::Database() const { return File(kDatabaseFileName); }

// The three folders exist before the settings point at them. A failed OpenDatabase returns false
// before anything is written.
bool ProgramHome::Prepare(const ProgramSetup& setup) const {
    for (const char* folder : {"torrents/DownBack", "bt", "promo"})
        QDir().mkpath(File(QString::fromLatin1(folder)));
    if (OpenDatabase(Database()) != 1) return false;
    // The values, in kGlobalsetColumns order, are: torrent folder, bt, promo, one loopback
    // tracker, an empty Node, the trigger types, and the site records joined by '|'.
    const QStringList globalset = {TorrentFolder(),
                                   File(QStringLiteral("bt")),
                                   File(QStringLiteral("promo")),
                                   QStringLiteral("http://127.0.0.1:6969/announce"),
                                   QString(),
                                   setup.triggerTypes,
                                   setup.sites.join(QLatin1Char('|'))};
    const FieldPairList everyRow;
    bool ok = SaveRecord(MakeFieldPairs(kGlobalsetColumns, globalset), kGlobalsetTable, &everyRow,
                         0) == 1;
    // Each write is chained on `ok`, so the first failure skips the rest, while CloseDatabase
    // still runs.
    ok = ok && SaveOption(QStringLiteral("自动发布到网站上去"), QString::number(setup.autoPublish));
    ok = ok && SaveOption(QStringLiteral("发布多个种子时间间隔"), QStringLiteral("0"));
    // The FTP option is only written when it is nonzero, so a default setup leaves it absent.
    if (setup.ftpCheck != 0)
        ok = ok && SaveOption(QStringLiteral("有FTP辅助校验"), QString::number(setup.ftpCheck));
    for (const PostLogRow& row : setup.postLog)
        ok = ok && SaveRecord(MakeFieldPairs(kPostLogColumns, {row.torrentPath, row.contentPath,
                                                               row.published, row.boardId, row.site}),
                              kPostLogTable, nullptr, 0) == 1;
    for (const QStringList& folder : setup.monitoredFolders)
        ok = ok && SaveRecord(MakeFieldPairs(kSeedDirInfColumns, folder), kSeedDirInfTable, nullptr,
                              0) == 1;
    CloseDatabase();
    return ok;
}

// Truncates the file and writes one line per entry with a final newline, in UTF-8. If the file
// cannot be opened, nothing is written and no error is raised.
void ProgramHome::WriteSettings(const QStringList& lines) const {
    QFile file(File(QStringLiteral("tesspar.ini")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QStringList ProgramHome::LogLines() const { return Utf16Lines(File(QStringLiteral("magnet.log"))); }

bool ProgramHome::Logged(const QString& piece) const { return CountLogged(piece) > 0; }

// Counts lines, not occurrences: a line holding `piece` twice counts once.
int ProgramHome::CountLogged(const QString& piece) const {
    int count = 0;
    for (const QString& line : LogLines()) count += line.contains(piece) ? 1 : 0;
    return count;
}

QString ProgramHome::Diagnostics() const {
    QString report = QStringLiteral("--- magnet.log\n") + LogLines().join(QLatin1Char('\n'));
    // Both files sit one folder above home. mid(3) drops "../" from the heading, and a file that
    // cannot be opened is left out of the report.
    for (const char* name : {"../program-stderr.txt", "../handoff-stderr.txt"}) {
        QFile file(File(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            report += QStringLiteral("\n--- %1\n").arg(QString::fromLatin1(name).mid(3)) +
                      QString::fromLocal8Bit(file.readAll());
    }
    return report;
}

// select * relies on the table's column order matching PostLogRow: torrent, content, published,
// added, board, site. Rows shorter than six columns are skipped. A failed query returns an empty
// list, even if some rows were read before the failure.
QList<PostLogRow> ProgramHome::PostLog(QString* error) const {
    ReadOnlyDatabase db(Database());
    QList<QStringList> rows;
    QString failure;
    QList<PostLogRow> log;
    if (!db.Select("select * from [PostLog]", rows, failure)) {
        if (error) *error = failure;
        return log;
    }
    for (const QStringList& row : rows) {
        if (row.size() < 6) continue;
        log.append({row[0], row[1], row[2], row[3], row[4], row[5]});
    }
    return log;
}

// Returns the first match only. Since no error pointer is passed, an unreadable database looks the
// same as a missing row.
std::optional<PostLogRow> ProgramHome::PostLogRowOf(const QString& contentPath,
                                                    const QString& site) const {
    for (const PostLogRow& row : PostLog())
        if (row.contentPath == contentPath && row.site == site) return row;
    return std::nullopt;
}

// Rows come back in id order; a stage or count that is not a number becomes 0.
QList<WorkQueueRow> ProgramHome::WorkQueue(QString* error) const {
    ReadOnlyDatabase db(Database());
    QList<QStringList> rows;
    QString failure;
    QList<WorkQueueRow> queue;
    if (!db.Select("select [item_path], [stage], [sites_done] from [WorkQueue] order by [id]", rows,
                   failure)) {
        if (error) *error = failure;
        return queue;
    }
    for (const QStringList& row : rows)
        if (row.size() == 3) queue.append({row[0], row[1].toInt(), row[2].toInt()});
    return queue;
}

// Returns the first column of the first row ("ok" for a sound file), SQLite's message when the
// query fails, or "no answer" when nothing came back.
QString ProgramHome::IntegrityCheck() const {
    ReadOnlyDatabase db(Database());
    QList<QStringList> rows;
    QString error;
    if (!db.Select("PRAGMA integrity_check", rows, error)) return error;
    return rows.isEmpty() || rows.first().isEmpty() ? QStringLiteral("no answer") : rows.first().first();
}
