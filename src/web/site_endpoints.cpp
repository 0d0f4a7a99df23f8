/*
 * Serves the console's calls on the site list kept in the global settings row: reading it, adding
 * a site, changing one and deleting one. Each changing handler checks its input first. It then
 * holds call.settingsLock while it reads the row, edits the parsed list of SiteEntry and hands it
 * to Stored, so two requests cannot interleave their read and write. Stored writes the row, logs,
 * tells the host and answers with the list read back from the row. Answers carry hasPassword only,
 * never the stored password field.
 */
#include "web/site_endpoints.h"

#include "support/leading_int.h"
#include "support/log_writer.h"
#include "web/api_answer.h"
#include "web/console_database.h"
#include "web/json_fields.h"
#include "web/query_fields.h"
#include "web/site_list.h"

#include <QJsonArray>

namespace {
// Upper bound for siteType and boardId; it is below the int maximum of 2147483647, so a parsed
// value always fits.
constexpr int kLargestNumber = 999999999;

// The record itself is left out of the answer, so the stored password field never leaves the
// program; siteType and boardId are kept as text in SiteEntry and pass through LeadingInt here.
QJsonObject SiteJson(const SiteEntry& site) {
    return QJsonObject{{QStringLiteral("domain"), site.domain},
                       {QStringLiteral("account"), site.account},
                       {QStringLiteral("hasPassword"), site.hasPassword},
                       {QStringLiteral("siteType"), LeadingInt(site.siteType)},
                       {QStringLiteral("boardId"), LeadingInt(site.boardId)},
                       {QStringLiteral("usable"), site.usable}};
}

QJsonObject SitesJson(const QList<SiteEntry>& sites) {
    QJsonArray array;
    for (const SiteEntry& site : sites) array.append(SiteJson(site));
    return QJsonObject{{QStringLiteral("sites"), array}};
}

// The index of the site keyed `domain`; -1 when there is none.
qsizetype IndexOf(const QList<SiteEntry>& sites, const QString& domain) {
    for (qsizetype i = 0; i < sites.size(); ++i) {
        if (sites.at(i).domain == SiteKey(domain)) return i;
    }
    return -1;
}

// Returns nullopt with the reason in `error` when the parameter is absent, empty or the query
// failed. The emptiness check runs only while the query is still Ok, so an earlier QueryFields
// error is kept rather than replaced.
std::optional<QString> DomainParameter(const ApiCall& call, QString& error) {
    QueryFields query(call.request, {QStringLiteral("domain")});
    const std::optional<QString> domain = query.Text(QStringLiteral("domain"));
    if (query.Ok() && (!domain || domain->isEmpty()))
        query.Fail(QStringLiteral("parameter \"domain\" is missing"));
    error = query.Error();
    return query.Ok() ? domain : std::nullopt;
}

// Stores the new site list, keeping the rest of the global settings row as it is.
bool StoreSites(const QList<SiteEntry>& sites) {
    // Read-modify-write of the whole row; the handlers here call it only while holding
    // settingsLock.
    GlobalsetRow row = ReadGlobalsetRow();
    row.sites = JoinSiteRecords(sites);
    return WriteGlobalsetRow(row);
}

ConsoleResponse Stored(const ApiCall& call, const QList<SiteEntry>& sites, const QString& logLine,
                   int status = 200) {
    // On a failed write nothing is logged and the host is not told.
    if (!StoreSites(sites)) return ErrorAnswer(500, QStringLiteral("提交失败！"));
    LogLine(logLine);
    call.host.SettingsChanged();
    // Answers with the row read back, so the client sees what was stored, with domain, hasPassword
    // and usable recomputed by ParseSiteRecords.
    return JsonAnswer(SitesJson(ParseSiteRecords(ReadGlobalsetRow().sites)), status);
}
}  // namespace

ConsoleResponse GetSites(const ApiCall& call) {
    (void)call;
    // No settingsLock here: one read of the row.
    return JsonAnswer(SitesJson(ParseSiteRecords(ReadGlobalsetRow().sites)));
}

// domain, account and siteType are required; password and boardId may be left out.
ConsoleResponse AddSite(const ApiCall& call) {
    JsonFields body = JsonFields::FromBody(
        call.request.body,
        {QStringLiteral("domain"), QStringLiteral("account"), QStringLiteral("password"),
         QStringLiteral("siteType"), QStringLiteral("boardId")});
    const std::optional<QString> domain = body.Text(QStringLiteral("domain"));
    const std::optional<QString> account = body.Text(QStringLiteral("account"));
    const std::optional<QString> password =
        body.Secret(QStringLiteral("password"), JsonFields::Need::kOptional);
    const std::optional<int> siteType = body.Integer(QStringLiteral("siteType"), 0, kLargestNumber);
    const std::optional<int> boardId =
        body.Integer(QStringLiteral("boardId"), 0, kLargestNumber, JsonFields::Need::kOptional);
    // Any field error answers 400 before settings are touched; past this point domain, account and
    // siteType hold values.
    if (!body.Ok()) return ErrorAnswer(400, body.Error());

    // Trimmed, board 0 when not given: as the dialog reads its fields.
    const SiteFields fields{domain->trimmed(), account->trimmed(),
                            password.value_or(QString()).trimmed(), QString::number(*siteType),
                            QString::number(boardId.value_or(0))};
    // Held from the read until the handler returns, which is after Stored has written.
    std::lock_guard lock(call.settingsLock);
    QList<SiteEntry> sites = ParseSiteRecords(ReadGlobalsetRow().sites);
    QStringList records;
    for (const SiteEntry& site : sites) records.append(site.record);
    // The new site is checked against the stored records as they are, usable or not.
    const ValidationResult valid = ValidateNewSite(fields, records);
    if (!valid.ok) return ErrorAnswer(400, valid.message);
    const std::optional<QString> record = MakeSiteRecord(fields);
    // nullopt comes only from a non-empty password that could not be protected; nothing is stored
    // then.
    if (!record) return ErrorAnswer(500, kSitePasswordNotProtectedMessage);
    // Only the record is set: StoreSites joins records and the answer parses them again.
    SiteEntry added;
    added.record = *record;
    sites.append(added);
    return Stored(call, sites, QStringLiteral("web console: site %1 added").arg(fields.domain),
                  201);
}

// Every body field is optional, but at least one must be given; the domain itself cannot be
// changed.
ConsoleResponse ChangeSite(const ApiCall& call) {
    QString error;
    const std::optional<QString> domain = DomainParameter(call, error);
    if (!domain) return ErrorAnswer(400, error);
    JsonFields body = JsonFields::FromBody(call.request.body,
                                           {QStringLiteral("account"), QStringLiteral("password"),
                                            QStringLiteral("siteType"), QStringLiteral("boardId")});
    const auto optional = JsonFields::Need::kOptional;
    const std::optional<QString> account = body.Text(QStringLiteral("account"), optional);
    const std::optional<QString> password = body.Secret(QStringLiteral("password"), optional);
    const std::optional<int> siteType =
        body.Integer(QStringLiteral("siteType"), 0, kLargestNumber, optional);
    const std::optional<int> boardId =
        body.Integer(QStringLiteral("boardId"), 0, kLargestNumber, optional);
    // For example, a body of "{}" reaches here with all four empty and answers 400 "nothing to
    // change".
    if (body.Ok() && !account && !password && !siteType && !boardId)
        body.Fail(QStringLiteral("nothing to change"));
    if (!body.Ok()) return ErrorAnswer(400, body.Error());

    std::lock_guard lock(call.settingsLock);
    QList<SiteEntry> sites = ParseSiteRecords(ReadGlobalsetRow().sites);
    const qsizetype index = IndexOf(sites, *domain);
    if (index < 0) return ErrorAnswer(404, QStringLiteral("no site %1").arg(*domain));
    const SiteEntry& old = sites.at(index);
    // The domain is written back as the program keys it (without "http://" and trailing "/").
    const SiteFields fields{old.domain, account ? account->trimmed() : old.account,
                            password.value_or(QString()).trimmed(),
                            siteType ? QString::number(*siteType) : old.siteType,
                            boardId ? QString::number(*boardId) : old.boardId};
    // ValidateSiteFields rather than ValidateNewSite, since the site is already in the list.
    const ValidationResult valid = ValidateSiteFields(fields);
    if (!valid.ok) return ErrorAnswer(400, valid.message);
    const QString kept = StoredPasswordField(old.record);
    // With no password in the body, the stored protected field is reused unchanged. A password of
    // "  " trims to empty, so MakeSiteRecord stores an empty password field.
    const std::optional<QString> record = MakeSiteRecord(fields, password ? nullptr : &kept);
    if (!record) return ErrorAnswer(500, kSitePasswordNotProtectedMessage);
    // Only the record is replaced; the other SiteEntry fields are not written, since Stored joins
    // records.
    sites[index].record = *record;
    return Stored(call, sites, QStringLiteral("web console: site %1 changed").arg(*domain));
}

// Reads no body; the site is named by the domain query parameter alone.
ConsoleResponse DeleteSite(const ApiCall& call) {
    QString error;
    const std::optional<QString> domain = DomainParameter(call, error);
    if (!domain) return ErrorAnswer(400, error);
    std::lock_guard lock(call.settingsLock);
    QList<SiteEntry> sites = ParseSiteRecords(ReadGlobalsetRow().sites);
    const qsizetype index = IndexOf(sites, *domain);
    if (index < 0) return ErrorAnswer(404, QStringLiteral("no site %1").arg(*domain));
    sites.removeAt(index);
    return Stored(call, sites, QStringLiteral("web console: site %1 deleted").arg(*domain));
}
