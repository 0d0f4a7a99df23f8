#include "pipeline/folder_watcher.h"

#include "pipeline/directory_changes.h"
#include "support/paths.h"
#include "support/log_writer.h"
#include "support/stop_wait.h"
#include "support/split_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
const QString kUploading = QStringLiteral(".uploading");

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

bool AddedOrRenamedIn(int action) { return action == kFileAdded || action == kFileRenamedNewName; }

// FTP-assisted: an archive volume whose set is not complete yet, or whose .sfv will say when it
// is, starts nothing here. True when the change is to be skipped.
bool WaitsForArchiveSet(const MonitoredFolder& record, int action, const QString& name) {
    const bool flag1 = action == kFileRemoved && ContainsNoCase(name, kUploading);
    const bool flag2 = ContainsNoCase(name, QStringLiteral(".rar")) ||
                       ContainsNoCase(name, QStringLiteral(".r00")) ||
                       ContainsNoCase(name, QStringLiteral(".001"));
    LogLine(QStringLiteral("flag1 flag2:") + Flag(flag1) + QLatin1Char(':') + Flag(flag2));
    if (!flag2 || !(AddedOrRenamedIn(action) || flag1)) return false;
    QString sfv = JoinPath(record.folder, name);
    sfv.remove(kUploading);
    for (const char* part : {".part001", ".part01", ".part1"}) sfv.remove(QLatin1String(part));
    for (const char* type : {".rar", ".r00", ".001"})
        sfv.replace(QLatin1String(type), QStringLiteral(".sfv"));
    if (QFileInfo::exists(sfv)) return true;
    return ContainsNoCase(name, QStringLiteral(".part")) && ContainsNoCase(name, QStringLiteral(".rar"));
}

// What a folder that came back already holds, as arrivals: files written into it before its
// watch was opened again raised no change of their own. Sub-folders are walked like the watch.
QList<FileNameChange> PresentAsArrivals(const QString& folder) {
    QList<FileNameChange> arrivals;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) arrivals.append({kFileAdded, root.relativeFilePath(it.next())});
    return arrivals;
}
}  // namespace

bool IsTriggerType(const QStringList& triggerTypes, const QString& name) {
    for (const QString& item : triggerTypes) {
        // An empty cell splits into one empty item, and every name ends with the empty text.
        const QString type = item.trimmed();
        if (type.isEmpty()) continue;
        if (name.size() > type.size() && name.endsWith(type, Qt::CaseInsensitive)) return true;
    }
    return false;
}

bool IsPureFtpdTemporaryName(const QString& name) {
    return LastPathPart(name).startsWith(QStringLiteral(".pureftpd-upload."));
}

bool AnyTriggerType(const QStringList& triggerTypes) {
    for (const QString& type : triggerTypes)
        if (!type.trimmed().isEmpty()) return true;
    return false;
}

bool IsIgnoredName(const MonitoredFolder& record, const QString& promoTag, const QString& name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString marker = QLatin1Char('[') + promoTag + QLatin1Char(']');
        if (name.left(slash).contains(marker, Qt::CaseInsensitive)) return true;
    }
    QStringList pieces;
    SplitText(record.filter, QStringLiteral("|"), pieces);
    for (const QString& item : pieces) {
        const QString piece = item.trimmed();
        if (piece.isEmpty()) continue;
        const qsizetype at = name.indexOf(piece, 0, Qt::CaseInsensitive);
        if (at < 0) continue;
        LogLine(QStringLiteral("strstri_ignore:") + name.mid(at) + QLatin1Char(':') + piece);
        return true;
    }
    return false;
}

bool ServUCompletedName(const QString& folder, QString& name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString sub = slash >= 0 ? name.left(slash) : QString();
    const QString file = name.mid(slash + 1);
    static const QString kMarker = QStringLiteral("ServUPlus.");
    if (!file.contains(QStringLiteral("100%"), Qt::CaseInsensitive) || !file.contains(kMarker))
        return false;
    const qsizetype p = file.indexOf(kMarker);
    const qsizetype e = file.indexOf(QStringLiteral("]-["), p);
    if (e < 0) return false;
    const QString base = file.mid(p + kMarker.size(), e - p - kMarker.size());
    const QString prefix = sub.isEmpty() ? QString() : sub + QLatin1Char('/');
    for (const char* suffix : {".rar", ".001", ".r00", ".part01.rar", ".part1.rar", ".part001.rar"}) {
        const QString archive = prefix + base + QLatin1String(suffix);
        if (!QFileInfo::exists(JoinPath(folder, archive))) continue;
        name = archive + kUploading;
        return true;
    }
    return false;
}

void HandleFolderChange(const WatchContext& context, MonitoredFolder& record, QString& oldName,
                        int action, const QString& changed) {
    const QStringList& triggerTypes = context.config->triggerTypes;
    QString name = changed;  // the name buffer: ServUCompletedName may rewrite it
    if (action == kFileClosedAfterWrite) {
        if (context.closes) context.closes->Record(JoinPath(record.folder, name));
        return;
    }
    if (action == kFileRenamedOldName) {
        oldName = name;
        return;
    }
    if (action == kFileRenamedNewName && context.closes)
        context.closes->Rename(JoinPath(record.folder, oldName), JoinPath(record.folder, name));
    if (action != kFileAdded && action != kFileRemoved && action != kFileRenamedNewName) return;
    if (IsIgnoredName(record, context.options->PromoTag(), name)) return;
    const bool ftpCheck = context.options->ftpCheck != 0;
    // pure-ftpd (with --notruncate) writes an upload under a temporary name and gives it its own
    // name when the transfer has ended.
    if (ftpCheck && action == kFileRenamedNewName && IsPureFtpdTemporaryName(oldName) &&
        IsTriggerType(triggerTypes, name)) {
        LogLine(QStringLiteral("isadded or ismodified hadtriggered 1:1 ") + name);
        record.itemName = name;
        if (context.accept) context.accept(record);
        return;
    }
    if (ftpCheck && name.size() > 4 && WaitsForArchiveSet(record, action, name)) return;

    bool triggered = AddedOrRenamedIn(action) && IsTriggerType(triggerTypes, name);
    // Renaming one trigger-type name into another is not a new arrival.
    if (action == kFileRenamedNewName && IsTriggerType(triggerTypes, oldName)) triggered = false;
    bool accept = triggered && !ftpCheck;
    LogLine(QStringLiteral("isadded or ismodified hadtriggered ") + Flag(AddedOrRenamedIn(action)) +
            QLatin1Char(':') + Flag(triggered) + QLatin1Char(' ') + name);

    if (ftpCheck && ((action == kFileRemoved && ContainsNoCase(name, kUploading)) ||
                     (AddedOrRenamedIn(action) && ServUCompletedName(record.folder, name)))) {
        name.chop(kUploading.size());
        if (IsTriggerType(triggerTypes, name)) accept = true;
    }
    if (!accept) return;
    record.itemName = name;
    if (context.accept) context.accept(record);
}

void WatchFolder(const WatchContext& context, MonitoredFolder record, std::stop_token stop,
                 std::chrono::milliseconds retry) {
    QString oldName;
    QList<FileNameChange> batch;
    bool reported = false;  // the folder's absence is logged once until it is back
    while (!stop.stop_requested()) {
        const std::unique_ptr<DirectoryChanges> changes = OpenDirectoryChanges(record.folder);
        if (!changes) {
            if (!reported) {
                LogLine(QStringLiteral("WatchFolder:missing:") + record.folder);
                if (context.presence) context.presence(record.folder, false);
            }
            reported = true;
            if (!SleepUnlessStopped(stop, retry)) return;
            continue;
        }
        if (reported) {
            LogLine(QStringLiteral("WatchFolder:watched again:") + record.folder);
            // An item already in work or made in this run joins it (the engine keeps one worker
            // per item), so taking what is there cannot start anything twice.
            for (const FileNameChange& change : PresentAsArrivals(record.folder))
                HandleFolderChange(context, record, oldName, change.action, change.name);
        }
        if (context.presence) context.presence(record.folder, true);
        reported = false;
        for (;;) {
            const int got = changes->Wait(batch, stop);
            if (got == 0) {
                // Stopped: what already happened is still handed on (to the work queue).
                changes->TakeQueued(batch);
                for (const FileNameChange& change : std::as_const(batch))
                    HandleFolderChange(context, record, oldName, change.action, change.name);
                return;
            }
            if (got < 0) break;    // the folder went away (or the wait failed): open it again
            for (const FileNameChange& change : std::as_const(batch))
                HandleFolderChange(context, record, oldName, change.action, change.name);
        }
        // A folder that is gone is reported at once by the next open; one that is still there
        // is opened again after a pause, so a wait that keeps failing does not spin.
        if (QFileInfo(record.folder).isDir() && !SleepUnlessStopped(stop, retry)) return;
    }
}
