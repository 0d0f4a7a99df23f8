/*
 * Prepares site records for the list and for storage: masks the password for display, protects it
 * before storing, and checks that other fields hold no separator.
 */
#include "gui/dialogs/site_record_text.h"

#include "data/password_protection.h"

#include <QStringList>

namespace {
const QString kHttp = QStringLiteral("http://");
const QString kMask = QStringLiteral("******");
constexpr int kPasswordField = 2;

// The reader drops every "http://" before it splits a record at ":".
QString WithoutHttp(const QString& record) {
    // remove() drops every occurrence, not only a leading one.
    QString text = record;
    text.remove(kHttp);
    return text;
}
}  // namespace

QString MaskedSiteRecord(const QString& record) {
    QStringList fields = WithoutHttp(record).split(QLatin1Char(':'));
    if (fields.size() <= kPasswordField) return fields.join(QLatin1Char(':'));
    // A fixed mask: the length of the password is not shown either.
    if (!fields.at(kPasswordField).isEmpty()) fields[kPasswordField] = kMask;
    return fields.join(QLatin1Char(':'));
}

bool ProtectSiteRecord(const QString& record, QString& stored) {
    stored = record;
    const bool prefixed = record.startsWith(kHttp);
    QStringList fields = (prefixed ? record.mid(kHttp.size()) : record).split(QLatin1Char(':'));
    // A record with any other field count is stored unchanged and counts as success.
    if (fields.size() != 5) return true;
    const QString& password = fields.at(kPasswordField);
    if (password.isEmpty() || password.startsWith(kProtectedMarker)) return true;
    const QString protectedPassword = ProtectPassword(password);
    // An empty result means failure; stored still holds the unchanged record.
    if (protectedPassword.isEmpty()) return false;
    fields[kPasswordField] = protectedPassword;
    stored = (prefixed ? kHttp : QString()) + fields.join(QLatin1Char(':'));
    return true;
}

bool IsStorableSiteField(const QString& field, bool isDomain) {
    const QString text = isDomain ? WithoutHttp(field) : field;
    return !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('|'));
}
