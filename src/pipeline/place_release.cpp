#include "pipeline/place_release.h"

#include "config/run_settings.h"
#include "pipeline/archive_extraction.h"
#include "pipeline/build_torrent_and_publish.h"
#include "pipeline/folder_copy.h"
#include "pipeline/out_of_space.h"
#include "support/paths.h"
#include "pipeline/promo_files.h"
#include "pipeline/sfv_check.h"
#include "pipeline/worker_waits.h"
#include "support/log_writer.h"

#include <QFileInfo>

namespace {
// What one item is, worked out once from its record.
struct Item {
    QString N;
    QString C;
    QString SUB;
    QString LEAF;
    bool folderItem = false;
    bool archive = false;
    QString tagSuffix;
    QString copyRoot;
};

bool IsArchiveName(const QString& name) {
    for (const char* type : {".rar", ".r00", ".001", ".zip"})
        if (ContainsNoCase(name, QLatin1String(type))) return true;
    return false;
}

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

Item DescribeItem(const MonitoredFolder& record) {
    Item item;
    item.N = record.itemName;
    item.folderItem = item.N.isEmpty();
    item.C = CompletePath(record.folder, item.N);
    const qsizetype slash = item.N.lastIndexOf(QLatin1Char('/'));
    item.SUB = slash >= 0 ? item.N.left(slash) : QString();
    item.LEAF = item.N.mid(slash + 1);
    item.archive = IsArchiveName(item.N);
    const QString tag = g_promoTag.Get();
    item.tagSuffix = tag.isEmpty() ? QString() : QLatin1Char('[') + tag + QLatin1Char(']');
    item.copyRoot = WithSeparator(record.copyToPath.isEmpty() ? g_btFileDir : record.copyToPath);
    return item;
}

// The writer must be done and every file of the .sfv must have its CRC; one attempt per pause.
bool WaitUntilReady(const QString& C) {
    const QString sfv = FindSfvFile(C);
    SfvCrcMap map;
    if (!sfv.isEmpty()) ReadSfvFile(sfv, map);
    while (!IsUploadComplete(C, map)) {
        LogLine(QStringLiteral("WhetherCouldMakeSeed:"));
        if (!WorkerPause(CurrentWorkerWaits().readinessPause)) return false;
    }
    return true;
}

void AddPromotion(const QString& C, const QString& D) {
    WritePromoFiles(C, D);
    if (!g_promoFileDir.isEmpty() && QFileInfo(g_promoFileDir).isDir())
        CopyFolderContents(g_promoFileDir, D, true);
}

// File mode: the release folder D is made in the copy root (or beside the item when the tag marks
// a release left in place) and the item is extracted, copied or moved into it. Returns D; sets
// the name base.
QString PlaceFile(const MonitoredFolder& record, Item& item, QString& nameBase) {
    const int mode = record.copyMode;
    const bool inCopyRoot =
        mode == 1 || mode == 2 || item.tagSuffix.isEmpty() || (mode == 0 && item.archive);
    QString D = inCopyRoot ? item.copyRoot + (item.SUB.isEmpty() ? item.N : item.SUB) : item.C;
    if (item.SUB.isEmpty()) D = CutAtLastDot(D);
    D = RemoveFromLastPart(D, {".part001", ".part01", ".part1"}) + item.tagSuffix;
    const QString F = D + QLatin1Char('/') + item.LEAF;

    CreateFolderPath(D);
    AddPromotion(item.C, D);
    CopyNfoFile(item.C, F);
    LogLine(QStringLiteral("copyorwinrar:") + item.C + QLatin1Char(':') + D);
    if (item.archive) {
        ExtractArchiveSet(item.C, D);
        if (!item.SUB.isEmpty()) item.LEAF = LastPathPart(item.SUB);
    } else if (mode == 1) {
        if (item.SUB.isEmpty()) CopyFileOverwrite(item.C, F);
        else CopyFolderContents(FolderOf(item.C), D, true);
    } else {
        if (item.SUB.isEmpty()) MoveFileNoReplace(item.C, F);
        else CopyFolderContents(FolderOf(item.C), D, false);
    }
    nameBase = item.LEAF;
    return D;
}

// Folder mode: the folder is the release, published in place; an archive that made its
// sub-folder a release is extracted into the copy root instead.
QString PlaceFolder(const MonitoredFolder& record, const Item& item, QString& nameBase) {
    QString D = record.folder;
    const QString D0 = TrimTrailingSeparators(record.folder);
    if (item.archive) {
        D = item.copyRoot + (item.SUB.isEmpty() ? item.N : item.SUB);
        ExtractArchiveSet(item.C, D);
        nameBase = LastPathPart(D0);
    }
    AddPromotion(item.C, D);
    if (nameBase.isEmpty()) nameBase = LastPathPart(D0);
    return D;
}
}  // namespace

int PlaceRelease(MonitoredFolder& record, ReleasePlan& plan) {
    Item item = DescribeItem(record);
    LogLine(QStringLiteral("copyormove_pro:completename:") + item.C);
    LogLine(QStringLiteral("IsDirectory: ") + item.N + QLatin1Char(':') + item.C + QLatin1Char(' ') +
            QString::number(item.folderItem ? 1 : 0));
    // In FTP-assisted mode the watcher has already seen the upload finish.
    if (!item.folderItem && g_ftpCheck == 0 && !WaitUntilReady(item.C)) return 0;

    TakeOutOfSpace();  // a note left from before this item is not this item's
    QString nameBase;
    if (!item.folderItem && !item.SUB.isEmpty() && record.copyMode == 0) {
        // The sub-folder holding the item becomes the release.
        record.folder = TrimTrailingSeparators(record.folder) + QLatin1Char('/') + item.SUB;
        nameBase = item.LEAF;
        item.folderItem = true;
    }
    plan.D = item.folderItem ? PlaceFolder(record, item, nameBase) : PlaceFile(record, item, nameBase);
    // Whatever failed for another reason is left to torrent building, which works on what the
    // release folder holds; a release cut short by a full disk is not one to publish.
    if (TakeOutOfSpace()) {
        LogLine(QStringLiteral("copyormove_pro:no space:") + plan.D);
        return 0;
    }

    const QString torrentName =
        RemoveFromLastPart(nameBase, {".part001", ".part01", ".part1", ".001", ".r00", ".rar", ".zip"});
    plan.T = WithSeparator(g_torrentDir) + torrentName + item.tagSuffix + QStringLiteral(".torrent");
    plan.NAME = CutAtLastDot(nameBase);
    plan.INTRO = QStringLiteral("简介：") + plan.NAME;
    return 1;
}

int ProcessUpload(MonitoredFolder record) {
    ReleasePlan plan;
    if (!PlaceRelease(record, plan)) {
        LogLine(QStringLiteral("copyormove_pro:abandoned:") + CompletePath(record.folder, record.itemName));
        return 0;
    }
    LogLine(QStringLiteral("CreateSeedAndMagnetUri:") + plan.D + QStringLiteral(" : ") + plan.T);
    BuildTorrentAndPublish(plan.D, g_trackers, g_dhtNodes, plan.T, plan.NAME, plan.INTRO,
                           record.boardId, g_privateTorrent);
    if (MainWindowBridge* window = g_mainWindow.load()) window->TorrentMade();
    return 0;
}
