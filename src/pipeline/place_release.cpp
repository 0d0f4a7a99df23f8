#include "pipeline/place_release.h"

#include "pipeline/archive_extraction.h"
#include "pipeline/folder_copy.h"
#include "pipeline/out_of_space.h"
#include "pipeline/promo_files.h"
#include "pipeline/sfv_check.h"
#include "pipeline/upload_completion.h"
#include "support/log_writer.h"
#include "support/paths.h"
#include "support/stop_wait.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Tries before an item that cannot be read (no access, an input/output error) is given up.
constexpr int kUnreadableTries = 10;

// What one item is, worked out once from its record.
struct Item {
    QString name;      // relative to the monitored folder
    QString path;      // the item's full path
    QString subFolder;  // the folders between the monitored folder and the item
    QString leafName;  // the item's own name
    bool folderItem = false;
    bool archive = false;
    QString tagSuffix;
    QString copyRoot;
    bool damaged = false;  // the extraction ended early
};

// Extracts the item's archive set; a set that ends early leaves a release that must not be
// published, so what it wrote goes again (the folder only when this item made it).
void Extract(Item& item, const QString& releaseDir, bool existed) {
    if (ExtractArchiveSet(item.path, releaseDir) != 0) return;
    item.damaged = true;
    if (!existed) QDir(releaseDir).removeRecursively();
}

bool IsArchiveName(const QString& name) {
    for (const char* type : {".rar", ".r00", ".001", ".zip"})
        if (ContainsNoCase(name, QLatin1String(type))) return true;
    return false;
}

Item DescribeItem(const WorkerContext& context, const MonitoredFolder& record) {
    Item item;
    item.name = record.itemName;
    item.folderItem = item.name.isEmpty();
    item.path = JoinPath(record.folder, item.name);
    const qsizetype slash = item.name.lastIndexOf(QLatin1Char('/'));
    item.subFolder = slash >= 0 ? item.name.left(slash) : QString();
    item.leafName = item.name.mid(slash + 1);
    item.archive = IsArchiveName(item.name);
    const QString tag = context.options->PromoTag();
    item.tagSuffix = tag.isEmpty() ? QString() : QLatin1Char('[') + tag + QLatin1Char(']');
    item.copyRoot = WithTrailingSeparator(record.copyToPath.isEmpty() ? context.config->copyToDir
                                                                      : record.copyToPath);
    return item;
}

// The upload must be complete (upload_completion.h); one look per pause.
Placement WaitUntilReady(const WorkerContext& context, const QString& itemPath, bool ftpAssisted) {
    const QString sfv = FindSfvFile(itemPath, context.stop, context.waits.sfvLookup);
    CompletionRules rules;
    rules.quiet = context.waits.quietPeriod;
    rules.closes = context.closes;
    rules.writerCheck = !ftpAssisted;
    rules.closeRequired = !context.resumed;
    UploadCompletion completion(itemPath, sfv, rules);
    int unreadable = 0;
    for (;;) {
        if (context.stop.stop_requested()) return Placement::Stopped;
        switch (completion.Check()) {
        case Readiness::Complete:
            return Placement::Placed;
        case Readiness::Missing:
            return Placement::Vanished;
        case Readiness::Unreadable:
            if (++unreadable >= kUnreadableTries) return Placement::Unreadable;
            break;
        case Readiness::NotYet:
            unreadable = 0;
            break;
        }
        LogLine(QStringLiteral("WhetherCouldMakeSeed:"));
        if (!SleepUnlessStopped(context.stop, context.waits.readinessPause)) return Placement::Stopped;
    }
}

void AddPromotion(const WorkerContext& context, const QString& itemPath, const QString& releaseDir) {
    WritePromoFiles(itemPath, releaseDir);
    const QString& promoDir = context.config->promoDir;
    if (!promoDir.isEmpty() && QFileInfo(promoDir).isDir()) CopyFolderContents(promoDir, releaseDir, true);
}

// In copy mode 0 an item inside a sub-folder makes that sub-folder the release, published in
// place.
bool SubFolderIsTheRelease(const MonitoredFolder& record, const Item& item) {
    return !item.folderItem && !item.subFolder.isEmpty() && record.copyMode == 0;
}

// Where file mode puts an item: its release folder, the item's place in it, and whether the
// upload is moved there (so that it is gone from the monitored folder afterwards).
struct FilePlacement {
    QString releaseDir;
    QString placedFile;
    bool moves = false;
};

// The release folder is in the copy root, or beside the item when the tag marks a release left
// in place.
FilePlacement PlanFile(const MonitoredFolder& record, const Item& item) {
    const int mode = record.copyMode;
    const bool inCopyRoot =
        mode == 1 || mode == 2 || item.tagSuffix.isEmpty() || (mode == 0 && item.archive);
    QString releaseDir =
        inCopyRoot ? item.copyRoot + (item.subFolder.isEmpty() ? item.name : item.subFolder) : item.path;
    if (item.subFolder.isEmpty()) releaseDir = CutAtLastDot(releaseDir);
    FilePlacement placement;
    placement.releaseDir = RemoveFromLastPart(releaseDir, {".part001", ".part01", ".part1"}) + item.tagSuffix;
    placement.placedFile = placement.releaseDir + QLatin1Char('/') + item.leafName;
    placement.moves = !item.archive && mode != 1;
    return placement;
}

// A process stopped hard after it moved an upload into its release folder and before it recorded
// that finds the upload gone when it resumes the item: it is where placing put it, and whole (it
// was moved only once complete). Only for items of an earlier run: in a running program an
// upload that goes away has gone.
bool MovedBeforeTheRestart(const WorkerContext& context, const MonitoredFolder& record,
                           const Item& item) {
    if (!context.resumed || item.folderItem || SubFolderIsTheRelease(record, item)) return false;
    const FilePlacement placement = PlanFile(record, item);
    return placement.moves && QFileInfo(placement.placedFile).isFile();
}

// File mode: the item is extracted, copied or moved into its release folder. Returns the release
// folder; sets the name base.
QString PlaceFile(const WorkerContext& context, const MonitoredFolder& record, Item& item,
                  QString& nameBase) {
    const int mode = record.copyMode;
    const FilePlacement placement = PlanFile(record, item);
    const QString& releaseDir = placement.releaseDir;
    const QString& placedFile = placement.placedFile;

    const bool existed = QFileInfo::exists(releaseDir);
    CreateFolderPath(releaseDir);
    AddPromotion(context, item.path, releaseDir);
    CopyNfoFile(item.path, placedFile);
    LogLine(QStringLiteral("copyorwinrar:") + item.path + QLatin1Char(':') + releaseDir);
    if (item.archive) {
        Extract(item, releaseDir, existed);
        if (!item.subFolder.isEmpty()) item.leafName = LastPathPart(item.subFolder);
    } else if (mode == 1) {
        if (item.subFolder.isEmpty()) CopyFileOverwrite(item.path, placedFile);
        else CopyFolderContents(FolderOf(item.path), releaseDir, true);
    } else {
        if (item.subFolder.isEmpty()) MoveFileNoReplace(item.path, placedFile);
        else CopyFolderContents(FolderOf(item.path), releaseDir, false);
    }
    nameBase = item.leafName;
    return releaseDir;
}

// Folder mode: the folder is the release, published in place; an archive that made its
// sub-folder a release is extracted into the copy root instead.
QString PlaceFolder(const WorkerContext& context, const MonitoredFolder& record, Item& item,
                    QString& nameBase) {
    QString releaseDir = record.folder;
    const QString folder = TrimTrailingSeparators(record.folder);
    if (item.archive) {
        releaseDir = item.copyRoot + (item.subFolder.isEmpty() ? item.name : item.subFolder);
        Extract(item, releaseDir, QFileInfo::exists(releaseDir));
        if (item.damaged) return releaseDir;
        nameBase = LastPathPart(folder);
    }
    AddPromotion(context, item.path, releaseDir);
    if (nameBase.isEmpty()) nameBase = LastPathPart(folder);
    return releaseDir;
}
}  // namespace

Placement PlaceRelease(const WorkerContext& context, MonitoredFolder& record, ReleasePlan& plan) {
    Item item = DescribeItem(context, record);
    LogLine(QStringLiteral("copyormove_pro:completename:") + item.path);
    LogLine(QStringLiteral("IsDirectory: ") + item.name + QLatin1Char(':') + item.path +
            QLatin1Char(' ') + QString::number(item.folderItem ? 1 : 0));
    // In FTP-assisted mode the watcher has already seen the upload finish; the rest of a volume
    // set and the files of its .sfv are waited for all the same.
    if (!item.folderItem) {
        Placement ready = WaitUntilReady(context, item.path, context.options->ftpCheck != 0);
        if (ready == Placement::Vanished && MovedBeforeTheRestart(context, record, item)) {
            LogLine(QStringLiteral("copyormove_pro:already placed:") + item.path);
            ready = Placement::Placed;
        }
        if (ready != Placement::Placed) return ready;
    }

    TakeOutOfSpace();  // a note left from before this item is not this item's
    QString nameBase;
    if (SubFolderIsTheRelease(record, item)) {
        record.folder = JoinPath(TrimTrailingSeparators(record.folder), item.subFolder);
        nameBase = item.leafName;
        item.folderItem = true;
    }
    plan.releaseDir = item.folderItem ? PlaceFolder(context, record, item, nameBase)
                                      : PlaceFile(context, record, item, nameBase);
    // Whatever failed for another reason is left to torrent building, which works on what the
    // release folder holds; a release cut short by a full disk is not one to publish.
    if (TakeOutOfSpace()) {
        LogLine(QStringLiteral("copyormove_pro:no space:") + plan.releaseDir);
        return Placement::NoSpace;
    }
    if (item.damaged) return Placement::Damaged;

    const QString torrentName = RemoveFromLastPart(
        nameBase, {".part001", ".part01", ".part1", ".001", ".r00", ".rar", ".zip"});
    plan.torrentPath = WithTrailingSeparator(context.config->torrentDir) + torrentName +
                       item.tagSuffix + QStringLiteral(".torrent");
    plan.releaseName = CutAtLastDot(nameBase);
    plan.introduction = QStringLiteral("简介：") + plan.releaseName;
    return Placement::Placed;
}
