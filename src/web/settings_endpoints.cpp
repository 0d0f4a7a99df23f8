/*
 * Implements the console's settings endpoints over the program's settings tables and live options.
 * Each PUT reads its JSON body through JsonFields and checks it with the dialog validators. It
 * then takes call.settingsLock, reads the stored state, changes only the fields given and writes
 * them back. It ends in Changed, which logs, tells the host and answers with the new state.
 * DELETEs name their row by one query parameter through KeyParameter and answer 404 when no row
 * matches exactly. A failed table write answers 500 with kSubmitFailed.
 */
#include "web/settings_endpoints.h"

#include "config/options_store.h"
#include "config/settings_validation.h"
#include "support/leading_int.h"
#include "support/log_writer.h"
#include "web/api_answer.h"
#include "web/console_database.h"
#include "web/json_fields.h"
#include "web/query_fields.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <array>

namespace {
// The text of every 500 answer given when a table write fails.
const QString kSubmitFailed = QStringLiteral("提交失败！");
// Upper bound accepted for boardId in a monitored folder.
constexpr int kLargestBoard = 999999999;

// List columns hold items joined by '|', and empty items are dropped. "a||b|" gives ["a","b"], and
// an empty column gives an empty array.
QStringList ItemsOf(const QString& column) {
    return column.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QJsonObject GlobalJson(const GlobalsetRow& row) {
    return QJsonObject{
        {QStringLiteral("torrentDir"), row.torrentDir},
        {QStringLiteral("copyToDir"), row.copyToDir},
        {QStringLiteral("promoDir"), row.promoDir},
        {QStringLiteral("trackers"), QJsonArray::fromStringList(ItemsOf(row.trackers))},
        {QStringLiteral("nodes"), QJsonArray::fromStringList(ItemsOf(row.nodes))},
        {QStringLiteral("triggerTypes"), QJsonArray::fromStringList(ItemsOf(row.triggerTypes))}};
}

// As the dialog does when a folder field is left: a missing folder is made (one level), and the
// torrent folder gets its DownBack folder.
void MakeMissingFolders(const GlobalsetRow& row) {
    // mkdir makes one level only, so a folder whose parent is missing is not made; its result is
    // not looked at.
    const auto make = [](const QString& path) {
        if (!path.isEmpty() && !QFileInfo::exists(path)) QDir().mkdir(path);
    };
    make(row.torrentDir);
    if (!row.torrentDir.isEmpty()) {
        // Trailing slashes are cut first, so "/data/t/" gives "/data/t/DownBack" rather than a
        // doubled slash.
        QString folder = row.torrentDir;
        while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        make(folder + QStringLiteral("/DownBack"));
    }
    make(row.copyToDir);
}

// Tells the program, and answers with what the table now holds.
ConsoleResponse Changed(const ApiCall& call, const QString& logLine, const QJsonObject& answer) {
    // Every caller still holds call.settingsLock here, so the host hears of a change before
    // another writer taking that lock can start.
    LogLine(logLine);
    call.host.SettingsChanged();
    return JsonAnswer(answer);
}

QJsonObject FoldersJson() {
    QJsonArray array;
    // boardId and copyMode are stored as text; they are sent as the numbers LeadingInt takes from
    // them.
    for (const MonitoredFolderFields& folder : ReadMonitoredFolderRows())
        array.append(QJsonObject{{QStringLiteral("folder"), folder.folder},
                                 {QStringLiteral("copyToPath"), folder.copyToPath},
                                 {QStringLiteral("filter"), folder.filter},
                                 {QStringLiteral("boardId"), LeadingInt(folder.boardId)},
                                 {QStringLiteral("copyMode"), LeadingInt(folder.copyMode)}});
    return QJsonObject{{QStringLiteral("folders"), array}};
}

QJsonObject FeaturesJson() {
    QJsonArray array;
    for (const FeatureStringRow& feature : ReadFeatureStringRows())
        array.append(QJsonObject{{QStringLiteral("feature"), feature.feature},
                                 {QStringLiteral("iniPath"), feature.iniPath}});
    return QJsonObject{{QStringLiteral("features"), array}};
}

QJsonObject OptionsJson(const Options& options) {
    // The switches are atomic ints, and any non-zero value is sent as true.
    return QJsonObject{{QStringLiteral("autoPublish"), options.autoPublish.load() != 0},
                       {QStringLiteral("autoStart"), options.autoStart.load() != 0},
                       {QStringLiteral("ftpCheck"), options.ftpCheck.load() != 0},
                       {QStringLiteral("privateTorrent"), options.privateTorrent.load() != 0},
                       {QStringLiteral("publishInterval"), options.publishInterval.load()},
                       {QStringLiteral("promoTag"), options.PromoTag()}};
}

// The one parameter a delete names its row by; nullopt (and `error`) when it is not there.
std::optional<QString> KeyParameter(const ApiCall& call, const QString& name, QString& error) {
    // Only the key parameter is allowed. Any other name therefore fails first, and its message
    // wins over "missing".
    QueryFields query(call.request, {name});
    const std::optional<QString> key = query.Text(name);
    // An empty value counts as missing: ?folder= answers 400.
    if (query.Ok() && (!key || key->isEmpty()))
        query.Fail(QStringLiteral("parameter \"%1\" is missing").arg(name));
    error = query.Error();
    // The key is returned only when no error was recorded; otherwise `error` holds the first one.
    return query.Ok() ? key : std::nullopt;
}
}  // namespace

ConsoleResponse GetGlobalSettings(const ApiCall& call) {
    (void)call;
    // Read without call.settingsLock; the answer is the row as stored.
    return JsonAnswer(GlobalJson(ReadGlobalsetRow()));
}

ConsoleResponse PutGlobalSettings(const ApiCall& call) {
    const QStringList folderNames = {QStringLiteral("torrentDir"), QStringLiteral("copyToDir"),
                                     QStringLiteral("promoDir")};
    const QStringList listNames = {QStringLiteral("trackers"), QStringLiteral("nodes"),
                                   QStringLiteral("triggerTypes")};
    // Every field is optional, and one left out keeps its stored column.
    JsonFields body = JsonFields::FromBody(call.request.body, folderNames + listNames);
    const auto optional = JsonFields::Need::kOptional;
    std::array<std::optional<QString>, 3> folders;
    // folders[i] and lists[i] follow folderNames and listNames by index, as do the column pointers
    // below.
    for (int i = 0; i < 3; ++i) folders[i] = body.Text(folderNames.at(i), optional);
    std::array<std::optional<QStringList>, 3> lists;
    for (int i = 0; i < 3; ++i) {
        lists[i] = body.TextList(listNames.at(i), optional);
        if (lists[i]) {
            const ValidationResult valid = ValidateListItems(*lists[i]);
            // Each list given is checked before anything is written, and the first failing list's
            // message is the answer.
            if (!valid.ok) body.Fail(valid.message);
        }
    }
    if (!body.Ok()) return ErrorAnswer(400, body.Error());

    // The row is read and written under the lock, so two PUTs that change different fields do not
    // undo each other.
    std::lock_guard lock(call.settingsLock);
    GlobalsetRow row = ReadGlobalsetRow();
    QString* const folderColumns[] = {&row.torrentDir, &row.copyToDir, &row.promoDir};
    QString* const listColumns[] = {&row.trackers, &row.nodes, &row.triggerTypes};
    for (int i = 0; i < 3; ++i) {
        if (folders[i]) *folderColumns[i] = folders[i]->trimmed();
        // Lists go back into the '|'-joined form that ItemsOf splits.
        if (lists[i]) *listColumns[i] = lists[i]->join(QLatin1Char('|'));
    }
    // After a failed write nothing else happens: no folders are made and the program is not told.
    if (!WriteGlobalsetRow(row)) return ErrorAnswer(500, kSubmitFailed);
    // Folders are made only after the row is stored. promoDir is never made here.
    MakeMissingFolders(row);
    // The answer is built from the row as written, trimmed folders included.
    return Changed(call, QStringLiteral("web console: global settings changed"), GlobalJson(row));
}

ConsoleResponse GetMonitoredFolders(const ApiCall& call) {
    (void)call;
    return JsonAnswer(FoldersJson());
}

ConsoleResponse PutMonitoredFolder(const ApiCall& call) {
    JsonFields body = JsonFields::FromBody(
        call.request.body,
        {QStringLiteral("folder"), QStringLiteral("copyToPath"), QStringLiteral("filter"),
         QStringLiteral("boardId"), QStringLiteral("copyMode")});
    const auto optional = JsonFields::Need::kOptional;
    const std::optional<QString> folder = body.Text(QStringLiteral("folder"));
    const std::optional<QString> copyTo = body.Text(QStringLiteral("copyToPath"), optional);
    const std::optional<QString> filter = body.Text(QStringLiteral("filter"), optional);
    // boardId must lie in 0..kLargestBoard and copyMode in 0..2; otherwise the body fails with the
    // first out-of-range field.
    const std::optional<int> boardId =
        body.Integer(QStringLiteral("boardId"), 0, kLargestBoard, optional);
    const std::optional<int> copyMode = body.Integer(QStringLiteral("copyMode"), 0, 2, optional);
    if (!body.Ok()) return ErrorAnswer(400, body.Error());

    // Validation waits for the lock because the defaults take the stored global copyToDir.
    std::lock_guard lock(call.settingsLock);
    // As in the dialog, a field with no characters takes its default and then every field must
    // hold more than white space; what is stored is trimmed. The folder has no default here: the
    // dialog's is a Windows path.
    MonitoredFolderFields fields = WithMonitoredFolderDefaults(
        {*folder, copyTo.value_or(QString()), filter.value_or(QString()),
         boardId ? QString::number(*boardId) : QString(),
         copyMode ? QString::number(*copyMode) : QString()},
        ReadGlobalsetRow().copyToDir);
    // Whatever default was filled in for an empty folder is removed here, so
    // ValidateMonitoredFolder refuses it.
    if (folder->isEmpty()) fields.folder.clear();
    const ValidationResult valid = ValidateMonitoredFolder(fields);
    if (!valid.ok) return ErrorAnswer(400, valid.message);
    // Trimming comes after validation, so a field of only white space has already been refused.
    for (QString* field : {&fields.folder, &fields.copyToPath, &fields.filter})
        *field = field->trimmed();
    // A folder already listed (any letter case) is replaced, as the dialog does.
    QString replacing;
    // `replacing` gets the stored spelling, so "/data/in" sent replaces a stored "/Data/In". With
    // several matches the last one read wins, and it stays empty when none matches.
    for (const MonitoredFolderFields& row : ReadMonitoredFolderRows()) {
        if (row.folder.compare(fields.folder, Qt::CaseInsensitive) == 0) replacing = row.folder;
    }
    if (!SaveMonitoredFolderRow(fields, replacing)) return ErrorAnswer(500, kSubmitFailed);
    return Changed(call,
                   QStringLiteral("web console: monitored folder %1 saved").arg(fields.folder),
                   FoldersJson());
}

ConsoleResponse DeleteMonitoredFolder(const ApiCall& call) {
    QString error;
    const std::optional<QString> folder = KeyParameter(call, QStringLiteral("folder"), error);
    if (!folder) return ErrorAnswer(400, error);
    std::lock_guard lock(call.settingsLock);
    const QList<MonitoredFolderFields> rows = ReadMonitoredFolderRows();
    // Unlike PUT, the match here is exact: with "/data/In" stored, folder=/data/in answers 404.
    if (std::none_of(rows.cbegin(), rows.cend(),
                     [&](const MonitoredFolderFields& row) { return row.folder == *folder; }))
        return ErrorAnswer(404, QStringLiteral("no monitored folder %1").arg(*folder));
    // The 404 check and the delete both run under the lock, so no other writer taking it can
    // remove the row between them.
    if (!DeleteMonitoredFolderRow(*folder)) return ErrorAnswer(500, kSubmitFailed);
    return Changed(call, QStringLiteral("web console: monitored folder %1 deleted").arg(*folder),
                   FoldersJson());
}

ConsoleResponse GetFeatureStrings(const ApiCall& call) {
    (void)call;
    return JsonAnswer(FeaturesJson());
}

ConsoleResponse PutFeatureString(const ApiCall& call) {
    JsonFields body = JsonFields::FromBody(call.request.body,
                                           {QStringLiteral("feature"), QStringLiteral("iniPath")});
    const std::optional<QString> feature = body.Text(QStringLiteral("feature"));
    const std::optional<QString> iniPath = body.Text(QStringLiteral("iniPath"));
    if (!body.Ok()) return ErrorAnswer(400, body.Error());
    // The feature is normalised and both fields are trimmed before checking, so the stored row is
    // exactly what was validated.
    const FeatureStringRow row{NormalisedFeatureString(feature->trimmed()), iniPath->trimmed()};
    // The check is given a way to test that iniPath exists on disk.
    const ValidationResult valid = ValidateFeatureString(
        row.feature, row.iniPath, [](const QString& path) { return QFileInfo::exists(path); });
    if (!valid.ok) return ErrorAnswer(400, valid.message);

    // The lock is taken only for the table work, since this body needs no stored data to be
    // validated.
    std::lock_guard lock(call.settingsLock);
    QString replacing;
    for (const FeatureStringRow& existing : ReadFeatureStringRows()) {
        // As with folders, a feature differing only in letter case is replaced, and the last match
        // wins.
        if (existing.feature.compare(row.feature, Qt::CaseInsensitive) == 0)
            replacing = existing.feature;
    }
    if (!SaveFeatureStringRow(row, replacing)) return ErrorAnswer(500, kSubmitFailed);
    return Changed(call, QStringLiteral("web console: feature string %1 saved").arg(row.feature),
                   FeaturesJson());
}

ConsoleResponse DeleteFeatureString(const ApiCall& call) {
    QString error;
    const std::optional<QString> feature = KeyParameter(call, QStringLiteral("feature"), error);
    if (!feature) return ErrorAnswer(400, error);
    std::lock_guard lock(call.settingsLock);
    const QList<FeatureStringRow> rows = ReadFeatureStringRows();
    // The match is exact here, as for folders.
    if (std::none_of(rows.cbegin(), rows.cend(),
                     [&](const FeatureStringRow& row) { return row.feature == *feature; }))
        return ErrorAnswer(404, QStringLiteral("no feature string %1").arg(*feature));
    if (!DeleteFeatureStringRow(*feature)) return ErrorAnswer(500, kSubmitFailed);
    return Changed(call, QStringLiteral("web console: feature string %1 deleted").arg(*feature),
                   FeaturesJson());
}

ConsoleResponse GetOptions(const ApiCall& call) {
    // Options are read from the host's live object, not from a table.
    return JsonAnswer(OptionsJson(call.host.GetOptions()));
}

ConsoleResponse PutOptions(const ApiCall& call) {
    const QStringList toggleNames = {QStringLiteral("autoPublish"), QStringLiteral("autoStart"),
                                     QStringLiteral("ftpCheck"), QStringLiteral("privateTorrent")};
    JsonFields body = JsonFields::FromBody(
        call.request.body,
        toggleNames + QStringList{QStringLiteral("publishInterval"), QStringLiteral("promoTag")});
    const auto optional = JsonFields::Need::kOptional;
    std::array<std::optional<bool>, 4> toggles;
    for (int i = 0; i < 4; ++i) toggles[i] = body.Boolean(toggleNames.at(i), optional);
    // The whole int range passes here, so ValidatePublishInterval's own message reports the
    // allowed range.
    const std::optional<int> interval =
        body.Integer(QStringLiteral("publishInterval"), std::numeric_limits<int>::min(),
                     std::numeric_limits<int>::max(), optional);
    if (interval) {
        const ValidationResult valid = ValidatePublishInterval(*interval);
        if (!valid.ok) body.Fail(valid.message);
    }
    const std::optional<QString> promoTag = body.Text(QStringLiteral("promoTag"), optional);
    if (!body.Ok()) return ErrorAnswer(400, body.Error());

    std::lock_guard lock(call.settingsLock);
    // Options are changed in place in the host. The lock keeps SaveOptions from writing a mix of
    // two concurrent PUTs.
    Options& options = call.host.GetOptions();
    std::atomic<int>* const switches[] = {&options.autoPublish, &options.autoStart,
                                          &options.ftpCheck, &options.privateTorrent};
    for (int i = 0; i < 4; ++i) {
        // Only toggles present in the body are written, as 1 or 0.
        if (toggles[i]) *switches[i] = *toggles[i] ? 1 : 0;
    }
    if (interval) options.publishInterval = *interval;
    if (promoTag) options.SetPromoTag(promoTag->trimmed());  // as the tag's dialog keeps it
    SaveOptions(options);
    // The answer reads the options back after they are saved.
    return Changed(call, QStringLiteral("web console: options changed"), OptionsJson(options));
}
