// The names a watched folder reports: the promotion tag's marker, the folder's filter pieces, the
// FTP server's completion marker and upload names, the trigger types. Input: byte 0 the change
// (its action), byte 1 bit 0 the FTP-assisted switch, then lines: filter, promotion tag, the old
// name of a rename, the name.

#include "fuzz_targets.h"

#include "pipeline/folder_watcher.h"
#include "support/paths.h"

#include <QFileInfo>

namespace {
const QString kUploading = QStringLiteral(".uploading");

// A monitored folder with the archives and .sfv files the FTP rules look for beside a name.
QString WatchedFolder() {
    static const QString folder = [] {
        for (const char* name : {"Film.rar", "Film.sfv", "Set.part01.rar", "Split.001",
                                 "sub/Old.r00", "sub/Old.sfv", "Vol.part001.rar"})
            WriteFuzzFile(QStringLiteral("watched/") + QString::fromLatin1(name),
                          reinterpret_cast<const uint8_t*>("x"), 1);
        return FuzzScratchFolder() + QStringLiteral("/watched");
    }();
    return folder;
}

QStringList started;
}  // namespace

int FuzzWatcherNames(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int action = data[0] % 6;
    const bool ftp = (data[1] & 1) != 0;
    QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2))
            .split(QLatin1Char('\n'));
    while (lines.size() < 4) lines.append(QString());

    Options options;
    options.ftpCheck = ftp ? 1 : 0;
    options.SetPromoTag(lines.at(1));
    auto config = std::make_shared<RunConfig>();
    config->triggerTypes = {QStringLiteral(".rar"), QStringLiteral(".001"), QStringLiteral(".mkv")};
    MonitoredFolder record;
    record.folder = WatchedFolder();
    record.filter = lines.at(0);
    // Accepted items are recorded here instead of starting workers on them.
    started.clear();
    WatchContext context;
    context.config = config;
    context.options = &options;
    context.accept = [](const MonitoredFolder& item) { started.append(item.itemName); };

    const QString& name = lines.at(3);
    if (record.filter.isEmpty() && !name.contains(QLatin1Char('/')))
        FUZZ_CHECK(!IsIgnoredName(record, options.PromoTag(), name));
    QString completed = name;
    if (ServUCompletedName(record.folder, completed)) {
        // The marker stands for an archive that is really there, as if its upload name had gone.
        FUZZ_CHECK(completed.endsWith(kUploading));
        completed.chop(kUploading.size());
        FUZZ_CHECK(QFileInfo::exists(JoinPath(record.folder, completed)));
    } else {
        FUZZ_CHECK(completed == name);
    }

    QString oldName;
    HandleFolderChange(context, record, oldName, 4, lines.at(2));
    HandleFolderChange(context, record, oldName, action, name);
    FUZZ_CHECK(started.size() <= 1);
    for (const QString& item : std::as_const(started)) {
        // A worker only ever gets a finished item of a trigger type that no rule leaves alone.
        FUZZ_CHECK(action == 1 || action == 2 || action == 5);
        FUZZ_CHECK(IsTriggerType(config->triggerTypes, item));
        FUZZ_CHECK(!item.endsWith(kUploading));
        // The upload rules only cut ".uploading" off the reported name, so the filters that
        // passed the name pass the item too (a completion marker names another file).
        if (name.startsWith(item)) FUZZ_CHECK(!IsIgnoredName(record, options.PromoTag(), item));
    }
    return 0;
}
