/*
 * Converts between the "|"-joined column of site records and SiteEntry values, and builds new
 * records. Parsing keeps each record's text, so JoinSiteRecords writes untouched records back
 * exactly as read; only MakeSiteRecord makes new text. The password field is only tested for
 * emptiness or copied as stored.
 */
#include "web/site_list.h"

#include "data/password_protection.h"

#include <QStringList>

#include <algorithm>

namespace {
const QString kHttp = QStringLiteral("http://");
constexpr int kFields = 5;
constexpr int kPasswordField = 2;

// The fields of a record as the program splits it, empty fields kept.
QStringList FieldsOf(const QString& record) {
    QString text = record;
    text.remove(kHttp);
    return text.split(QLatin1Char(':'));
}
}  // namespace

QString SiteKey(const QString& domain) {
    QString key = domain;
    key.remove(kHttp);
    while (key.endsWith(QLatin1Char('/'))) key.chop(1);
    return key;
}

QList<SiteEntry> ParseSiteRecords(const QString& column) {
    QList<SiteEntry> sites;
    // "a||b" yields two records, and a trailing "|" adds none.
    for (const QString& record : column.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList fields = FieldsOf(record);
        SiteEntry entry;
        entry.record = record;
        entry.domain = SiteKey(fields.value(0));
        // A record with another field count keeps only its domain; account and the others stay
        // empty, and hasPassword and usable stay false.
        if (fields.size() == kFields) {
            entry.account = fields.at(1);
            entry.hasPassword = !fields.at(kPasswordField).isEmpty();
            entry.siteType = fields.at(3);
            entry.boardId = fields.at(4);
            // The program drops empty pieces before it counts the fields, so a record with an
            // empty field is skipped by it.
            entry.usable = std::none_of(fields.cbegin(), fields.cend(),
                                        [](const QString& field) { return field.isEmpty(); });
        }
        sites.append(entry);
    }
    return sites;
}

QString JoinSiteRecords(const QList<SiteEntry>& sites) {
    QStringList records;
    for (const SiteEntry& site : sites) records.append(site.record);
    return records.join(QLatin1Char('|'));
}

QString StoredPasswordField(const QString& record) {
    const QStringList fields = FieldsOf(record);
    return fields.size() == kFields ? fields.at(kPasswordField) : QString();
}

// With no kept password and an empty fields.password, the password field is left empty, as in
// "a.com:u::1:0", which parses with usable false.
std::optional<QString> MakeSiteRecord(const SiteFields& fields, const QString* keptPassword) {
    QString stored;
    if (keptPassword) {
        stored = *keptPassword;
    } else if (!fields.password.isEmpty()) {
        stored = ProtectPassword(fields.password);
        // An empty result from ProtectPassword counts as failure.
        if (stored.isEmpty()) return std::nullopt;
    }
    return QStringList{fields.domain, fields.account, stored, fields.siteType, fields.boardId}.join(
        QLatin1Char(':'));
}
