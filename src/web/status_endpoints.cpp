/*
 * Builds the JSON answers for the status call and the monitoring switch. GetStatus gathers the
 * host's live state (version, uptime, watched folders, work queue), the latest release rows from
 * the database, grouped per release, and the free space of the torrent and copy-to folders.
 * PostMonitoring asks the host to switch monitoring. It then answers with the state the host
 * reports afterwards.
 */
#include "web/status_endpoints.h"

#include "support/leading_int.h"
#include "support/log_writer.h"
#include "web/api_answer.h"
#include "web/console_database.h"
#include "web/json_fields.h"

#include <QJsonArray>
#include <QStorageInfo>

namespace {
// kWatched, and any value outside the switch, gives "watched".
QString HealthName(FolderHealth health) {
    switch (health) {
        case FolderHealth::kMissing:
            return QStringLiteral("missing");
        case FolderHealth::kError:
            return QStringLiteral("error");
        case FolderHealth::kWatched:
            break;
    }
    return QStringLiteral("watched");
}

QJsonArray FoldersJson(const QList<WatchedFolderState>& folders) {
    QJsonArray array;
    for (const WatchedFolderState& folder : folders)
        array.append(QJsonObject{{QStringLiteral("path"), folder.path},
                                 {QStringLiteral("health"), HealthName(folder.health)},
                                 {QStringLiteral("detail"), folder.detail}});
    return array;
}

QJsonArray QueueJson(const QList<WorkItemState>& items) {
    QJsonArray array;
    for (const WorkItemState& item : items) {
        // A percent outside 0..100, such as -1, is sent as null.
        const bool hashing = item.hashingPercent >= 0 && item.hashingPercent <= 100;
        array.append(QJsonObject{
            {QStringLiteral("path"), item.path},
            {QStringLiteral("stage"), item.stage},
            {QStringLiteral("hashingPercent"),
             hashing ? QJsonValue(item.hashingPercent) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("started"), item.started.isValid()
                                            ? QJsonValue(item.started.toString(Qt::ISODateWithMs))
                                            : QJsonValue(QJsonValue::Null)}});
    }
    return array;
}

// The rows come grouped by release, newest release first.
QJsonArray ReleasesJson(const QList<PostLogRow>& rows) {
    QJsonArray releases;
    // Groups runs of consecutive rows with the same contentPath; each pass consumes one run and
    // moves `first` to the start of the next. Rows A, A, B give two releases, A with two sites.
    // Equal paths that are not adjacent would give two entries.
    for (qsizetype first = 0; first < rows.size();) {
        const PostLogRow& newest = rows.at(first);
        QJsonArray sites;
        qsizetype next = first;
        // The run always includes `first` itself, so `next` passes it and the outer loop always
        // advances.
        for (; next < rows.size() && rows.at(next).contentPath == newest.contentPath; ++next) {
            const PostLogRow& row = rows.at(next);
            sites.append(QJsonObject{{QStringLiteral("site"), row.site},
                                     {QStringLiteral("published"), row.published},
                                     {QStringLiteral("boardId"), LeadingInt(row.boardId)},
                                     {QStringLiteral("added"), row.added}});
        }
        // A release's torrentPath and added come from the first row of its run.
        releases.append(QJsonObject{{QStringLiteral("contentPath"), newest.contentPath},
                                    {QStringLiteral("torrentPath"), newest.torrentPath},
                                    {QStringLiteral("added"), newest.added},
                                    {QStringLiteral("sites"), sites}});
        first = next;
    }
    return releases;
}

QJsonObject DiskJson(const QString& role, const QString& path) {
    QJsonObject disk{{QStringLiteral("role"), role}, {QStringLiteral("path"), path}};
    const QStorageInfo storage(path);
    // An empty path, or one QStorageInfo cannot read, gives available false, and the byte counts
    // are then left out.
    const bool known = !path.isEmpty() && storage.isValid() && storage.isReady();
    disk.insert(QStringLiteral("available"), known);
    if (known) {
        // JSON numbers are doubles, exact for byte counts up to 2^53.
        disk.insert(QStringLiteral("freeBytes"), static_cast<double>(storage.bytesAvailable()));
        disk.insert(QStringLiteral("totalBytes"), static_cast<double>(storage.bytesTotal()));
    }
    return disk;
}

// The torrent folder, the default copy-to folder and every monitored folder's own, each once.
QJsonArray DisksJson() {
    const GlobalsetRow global = ReadGlobalsetRow();
    QJsonArray disks;
    // Always listed, even with an empty path, then with available false.
    disks.append(DiskJson(QStringLiteral("torrent"), global.torrentDir));
    QStringList copyTo = {global.copyToDir};
    for (const MonitoredFolderFields& folder : ReadMonitoredFolderRows()) {
        // Duplicates are dropped by exact string, so "/d" and "/d/" are both listed.
        if (!copyTo.contains(folder.copyToPath)) copyTo.append(folder.copyToPath);
    }
    for (const QString& path : copyTo) {
        // An empty copy-to path, the default's included, is left out.
        if (!path.isEmpty()) disks.append(DiskJson(QStringLiteral("copyTo"), path));
    }
    return disks;
}
}  // namespace

ConsoleResponse GetStatus(const ApiCall& call) {
    ConsoleHost& host = call.host;
    return JsonAnswer(QJsonObject{
        {QStringLiteral("version"), host.Version()},
        {QStringLiteral("uptimeSeconds"), static_cast<double>(host.Uptime().count())},
        {QStringLiteral("monitoring"), host.IsMonitoring()},
        {QStringLiteral("folders"), FoldersJson(host.WatchedFolders())},
        {QStringLiteral("queue"), QueueJson(host.WorkQueue())},
        {QStringLiteral("releases"), ReleasesJson(SelectLatestReleaseRows(kStatusReleases))},
        {QStringLiteral("disks"), DisksJson()},
    });
}

ConsoleResponse PostMonitoring(const ApiCall& call) {
    JsonFields body = JsonFields::FromBody(call.request.body, {QStringLiteral("on")});
    const std::optional<bool> on = body.Boolean(QStringLiteral("on"));
    if (!body.Ok()) return ErrorAnswer(400, body.Error());
    // A non-empty string is the host's reason for refusing; it answers 409 and nothing is logged.
    const QString refused = call.host.SetMonitoring(*on);
    if (!refused.isEmpty()) return ErrorAnswer(409, refused);
    LogLine(*on ? QStringLiteral("web console: monitoring started")
                : QStringLiteral("web console: monitoring stopped"));
    // Reports IsMonitoring as read after the switch, not the value that was asked for.
    return JsonAnswer(QJsonObject{{QStringLiteral("monitoring"), call.host.IsMonitoring()}});
}
