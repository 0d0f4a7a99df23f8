/*
 * Reads the [Notify] section of tesspar.ini into a NotifyConfig, checking each value and keeping
 * only those that pass. The three push lists go through WebAddresses, which takes strict http or
 * https URLs that have a host. The e-mail settings are checked as one group, and only when at
 * least one of them is set; mail is turned on only when that group has no error. Every error goes
 * into one list, and when there is any, status becomes 0 and message holds them one per line,
 * while the usable values are still returned.
 */
#include "publish/notify_config.h"

#include "publish/secret_file.h"
#include "support/ini_file.h"
#include "support/program_path.h"

#include <QUrl>

namespace {

const QString kSection = QStringLiteral("Notify");

bool IsAddress(const QString& text, const QStringList& schemes) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && schemes.contains(url.scheme().toLower());
}

// Every non-empty line of a repeated key that is an http or https address; the others are named
// by their place only, since a webhook's address may carry its secret.
QStringList WebAddresses(const IniFile& ini, const QString& key, QStringList& errors) {
    const QStringList schemes{QStringLiteral("http"), QStringLiteral("https")};
    QStringList addresses;
    int line = 0;
    for (const QString& value : ini.Values(kSection, key)) {
        ++line;
        if (value.isEmpty()) continue;
        if (IsAddress(value, schemes))
            addresses.append(value);
        else
            errors.append(
                QStringLiteral("[Notify] %1 number %2 is not an http:// or https:// address")
                    .arg(key)
                    .arg(line));
    }
    return addresses;
}

// A rough shape check: an '@' that is neither first nor last, and no space or angle bracket. "a@b"
// passes; "@b", "a@" and "A <a@b>" fail. Dots and the domain part are not checked.
bool IsMailAddress(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at > 0 && at < text.size() - 1 && !text.contains(QLatin1Char(' ')) &&
           !text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>'));
}

}  // namespace

NotifyConfig ReadNotifyConfig() {
    const IniFile ini = IniFile::Load(ResolveProgramPath(QStringLiteral("tesspar.ini")));
    NotifyConfig config;
    QStringList errors;
    config.webhooks = WebAddresses(ini, QStringLiteral("Webhook"), errors);
    config.ntfy = WebAddresses(ini, QStringLiteral("Ntfy"), errors);
    config.gotify = WebAddresses(ini, QStringLiteral("Gotify"), errors);

    const QString url = ini.Value(kSection, QStringLiteral("SmtpUrl"), QString());
    const QString from = ini.Value(kSection, QStringLiteral("SmtpFrom"), QString());
    const QString to = ini.Value(kSection, QStringLiteral("SmtpTo"), QString());
    const QString user = ini.Value(kSection, QStringLiteral("SmtpUser"), QString());
    const QString passwordFile = ini.Value(kSection, QStringLiteral("SmtpPasswordFile"), QString());
    // Setting any one of the five keys turns on the whole e-mail check, so a half-filled group is
    // reported rather than ignored; with all five empty, mail stays false and nothing is reported.
    if (!url.isEmpty() || !from.isEmpty() || !to.isEmpty() || !user.isEmpty() ||
        !passwordFile.isEmpty()) {
        QStringList mailErrors;
        if (url.isEmpty())
            mailErrors.append(QStringLiteral("[Notify] SmtpUrl is missing"));
        else if (!IsAddress(url, {QStringLiteral("smtp"), QStringLiteral("smtps")}))
            mailErrors.append(
                QStringLiteral("[Notify] SmtpUrl is not an smtp:// or smtps:// address"));
        else if (!QUrl(url).userInfo().isEmpty())
            mailErrors.append(
                QStringLiteral("[Notify] SmtpUrl: put the user in SmtpUser and the "
                               "password in SmtpPasswordFile, not in the address"));
        // Checked trimmed, and the trimmed form is what goes into SmtpSettings.
        if (!IsMailAddress(from.trimmed()))
            mailErrors.append(
                QStringLiteral("[Notify] SmtpFrom=%1 is not a mail address").arg(from));
        QStringList receivers;
        // Example: "a@x, ,b@y" splits into "a@x", " " and "b@y"; the blank part is skipped by the
        // trimmed check, leaving two receivers, each stored trimmed.
        for (const QString& address : to.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (address.trimmed().isEmpty()) continue;
            if (IsMailAddress(address.trimmed()))
                receivers.append(address.trimmed());
            else
                mailErrors.append(QStringLiteral("[Notify] SmtpTo: %1 is not a mail address")
                                      .arg(address.trimmed()));
        }
        if (receivers.isEmpty())
            mailErrors.append(QStringLiteral("[Notify] SmtpTo names no receiver"));
        QString password;
        if (!passwordFile.isEmpty()) {
            if (user.isEmpty())
                mailErrors.append(
                    QStringLiteral("[Notify] SmtpPasswordFile is set but SmtpUser is empty"));
            // The file is read even when SmtpUser is empty, so both problems can be reported
            // together; only status 1 counts as success.
            const SecretFileResult secret = ReadSecretFile(passwordFile);
            if (secret.status == 1)
                password = secret.secret;
            else
                mailErrors.append(QStringLiteral("[Notify] SmtpPasswordFile: ") + secret.message);
        }
        // Mail errors are kept apart so any one bad e-mail value leaves mail off, while the push
        // lists gathered above are still used.
        if (mailErrors.isEmpty()) {
            config.mail = true;
            config.smtp = SmtpSettings{url, from.trimmed(), receivers, user, password};
        }
        errors += mailErrors;
    }

    // With no error the default status 1 and the empty message stay.
    if (!errors.isEmpty()) {
        config.status = 0;
        config.message = errors.join(QLatin1Char('\n'));
    }
    return config;
}
