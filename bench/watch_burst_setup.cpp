// Prepares a program folder for watch_burst_bench.sh: the database with one global settings row
// (torrent folder HOME/torrents, trigger type .bin, no sites) and one monitored folder in copy
// mode 0, written through the program's own data layer as the settings dialogs would.
//
//   watch_burst_setup HOME WATCHED_FOLDER COPY_TO
#include "data/database.h"
#include "data/table_names.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList words = application.arguments();
    if (words.size() != 4) {
        std::fprintf(stderr, "usage: watch_burst_setup HOME WATCHED_FOLDER COPY_TO\n");
        return 2;
    }
    const QString home = QDir(words[1]).absolutePath();
    const QString watched = QDir(words[2]).absolutePath();
    const QString copyTo = QDir(words[3]).absolutePath();
    for (const QString& folder : {home + QStringLiteral("/torrents"), home + QStringLiteral("/promo"), watched, copyTo})
        QDir().mkpath(folder);
    if (OpenDatabase(home + QLatin1Char('/') + kDatabaseFileName) != 1) return 1;
    const QStringList globalColumns = {
        QStringLiteral("种子自动存放目录"), QStringLiteral("BT文件存放目录"),
        QStringLiteral("宣传文件存放目录"), QStringLiteral("Tracker"),
        QStringLiteral("Node"),            QStringLiteral("触发做种的文件类型"),
        QStringLiteral("网站信息")};
    const QStringList global = {home + QStringLiteral("/torrents"), copyTo, home + QStringLiteral("/promo"),
                                QStringLiteral("http://127.0.0.1:6969/announce"), QString(),
                                QStringLiteral(".bin"), QString()};
    const QStringList folderColumns = {QStringLiteral("待监控文件夹"), QStringLiteral("拷贝另存路径"),
                                       QStringLiteral("过滤字符"), QStringLiteral("自动上传CID"),
                                       QStringLiteral("复制另存模式")};
    const FieldPairList everyRow;
    bool ok = SaveRecord(MakeFieldPairs(globalColumns, global), kGlobalsetTable, &everyRow, 0) == 1;
    ok = ok && SaveRecord(MakeFieldPairs(folderColumns, {watched, copyTo, QString(), QStringLiteral("0"),
                                                         QStringLiteral("0")}),
                          kSeedDirInfTable, nullptr, 0) == 1;
    CloseDatabase();
    return ok ? 0 : 1;
}
