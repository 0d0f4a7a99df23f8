/*
 * Reads the [SeedingClient] section of tesspar.ini in the program folder into a
 * SeedingClientConfig, checking each value as it is read. Problems are collected into one list
 * instead of stopping at the first, so a single read reports every wrong value; they end up in
 * message, one per line, with status 0. A wrong Kind is the exception and returns at once, since
 * which keys apply depends on the kind. The command kind takes its program and arguments from
 * ReadSeedingClient and ignores the API keys.
 */
#include "publish/seeding_client_config.h"

#include "publish/publish_settings.h"
#include "publish/secret_file.h"
#include "support/ini_file.h"
#include "support/program_path.h"

#include <QUrl>

namespace {

const QString kSection = QStringLiteral("SeedingClient");
// The upper bound of ConfirmSeconds: 24 * 3600 = 86400 seconds, one day.
constexpr int kLongestConfirm = 24 * 3600;

// "0" or "1"; anything else is named in `errors`.
bool Flag(const IniFile& ini, const QString& key, QStringList& errors) {
    // An empty value counts as 0 without an error, so only something like "yes" or "2" is
    // reported, and that too gives false.
    const QString value = ini.Value(kSection, key, QStringLiteral("0"));
    if (value == QLatin1String("1")) return true;
    if (value != QLatin1String("0") && !value.isEmpty())
        errors.append(QStringLiteral("[SeedingClient] %1=%2: write 0 or 1").arg(key, value));
    return false;
}

// An http or https address with a host; a Transmission address without a path gets the RPC path
// every Transmission serves, so "http://host:9091" is enough.
QString ApiUrl(const QString& written, SeedingClientKind kind, QStringList& errors) {
    const QString fallback =
        kind == SeedingClientKind::kTransmission ? kDefaultTransmissionUrl : kDefaultQbittorrentUrl;
    // An empty Url takes the kind's default address, which skips the checks below.
    if (written.isEmpty()) return fallback;
    // StrictMode makes QUrl refuse malformed input instead of quietly correcting it, so a typo is
    // reported rather than turning into some other address.
    QUrl url(written, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        errors.append(QStringLiteral("[SeedingClient] Url: not an http:// or https:// address"));
        // The empty url comes with an error, and that error later sets status 0.
        return QString();
    }
    if (!url.userInfo().isEmpty()) {
        // The password belongs in PasswordFile, where its file's permissions guard it.
        errors.append(
            QStringLiteral("[SeedingClient] Url: put the user in User and the password in "
                           "PasswordFile, not in the address"));
        return QString();
    }
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (kind == SeedingClientKind::kTransmission && path.isEmpty())
        path = QStringLiteral("/transmission/rpc");
    url.setPath(path);
    return url.toString();
}

}  // namespace

QString SeedingClientKindName(SeedingClientKind kind) {
    switch (kind) {
        case SeedingClientKind::kTransmission:
            return QStringLiteral("transmission");
        case SeedingClientKind::kQbittorrent:
            return QStringLiteral("qbittorrent");
        case SeedingClientKind::kCommand:
            break;
    }
    // Reached for kCommand and for any value outside the enum.
    return QStringLiteral("command");
}

SeedingClientConfig ReadSeedingClientConfig() {
    const IniFile ini = IniFile::Load(ResolveProgramPath(QStringLiteral("tesspar.ini")));
    SeedingClientConfig config;
    QStringList errors;

    const QString written = ini.Value(kSection, QStringLiteral("Kind"), QString());
    // Kind is matched without letter case, but the error message quotes it as it was written.
    const QString kind = written.toLower();
    if (kind.isEmpty() || kind == QLatin1String("command")) {
        config.kind = SeedingClientKind::kCommand;
    } else if (kind == QLatin1String("transmission")) {
        config.kind = SeedingClientKind::kTransmission;
    } else if (kind == QLatin1String("qbittorrent")) {
        config.kind = SeedingClientKind::kQbittorrent;
    } else {
        config.status = 0;
        config.message = QStringLiteral(
                             "[SeedingClient] Kind=%1: write command, transmission or "
                             "qbittorrent")
                             .arg(written);
        return config;
    }

    if (config.kind == SeedingClientKind::kCommand) {
        // Today's client, read as it always was; the API settings below mean nothing to it.
        const SeedingClientSetting command = ReadSeedingClient();
        config.program = command.program;
        config.arguments = command.arguments;
        // The command kind asks for no confirmation, which overrides the 300-second default.
        config.confirmTime = std::chrono::seconds(0);
        return config;
    }

    const bool qbittorrent = config.kind == SeedingClientKind::kQbittorrent;
    // The kind is passed along so that an empty Url falls back to that kind's own default address.
    config.url = ApiUrl(ini.Value(kSection, QStringLiteral("Url"), QString()), config.kind, errors);
    config.user = ini.Value(kSection, QStringLiteral("User"), QString());
    const QString passwordFile = ini.Value(kSection, QStringLiteral("PasswordFile"), QString());
    // Without PasswordFile the password stays empty. With it set but User empty, the file is still
    // read and the mismatch is reported. A failed read adds only the secret reader's message.
    if (!passwordFile.isEmpty()) {
        if (config.user.isEmpty())
            errors.append(QStringLiteral("[SeedingClient] PasswordFile is set but User is empty"));
        const SecretFileResult secret = ReadSecretFile(passwordFile);
        if (secret.status == 1)
            config.password = secret.secret;
        else
            errors.append(QStringLiteral("[SeedingClient] PasswordFile: ") + secret.message);
    }
    config.paused = Flag(ini, QStringLiteral("Paused"), errors);
    config.skipCheck = Flag(ini, QStringLiteral("SkipCheck"), errors);
    // An option that does not fit the kind is an error, not something ignored, so it makes the
    // whole configuration unusable.
    if (config.skipCheck && !qbittorrent) {
        errors.append(
            QStringLiteral("[SeedingClient] SkipCheck=1 is for qbittorrent only; "
                           "Transmission always checks what it adds"));
    }
    config.category = ini.Value(kSection, QStringLiteral("Category"), QString());
    if (!config.category.isEmpty() && !qbittorrent) {
        errors.append(
            QStringLiteral("[SeedingClient] Category is for qbittorrent; Transmission "
                           "takes Labels"));
    }
    // Split on commas, with empty and blank pieces dropped and each label trimmed: " a, ,b," gives
    // "a" and "b".
    for (const QString& label : ini.Value(kSection, QStringLiteral("Labels"), QString())
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!label.trimmed().isEmpty()) config.labels.append(label.trimmed());
    }

    // An absent ConfirmSeconds keeps the 300-second default. "1.5" or "5m" fail toInt and are
    // reported, and so is 86401. 0 is accepted and means no confirmation.
    const QString confirm = ini.Value(kSection, QStringLiteral("ConfirmSeconds"), QString());
    if (!confirm.isEmpty()) {
        bool ok = false;
        const int seconds = confirm.toInt(&ok);
        if (!ok || seconds < 0 || seconds > kLongestConfirm) {
            errors.append(QStringLiteral("[SeedingClient] ConfirmSeconds=%1: write a whole number "
                                         "of seconds from 0 (no confirmation) to %2")
                              .arg(confirm)
                              .arg(kLongestConfirm));
        } else {
            config.confirmTime = std::chrono::seconds(seconds);
        }
    }

    // Status becomes 0 only here: any single error makes the whole configuration unusable, even
    // though its other fields are filled.
    if (!errors.isEmpty()) {
        config.status = 0;
        config.message = errors.join(QLatin1Char('\n'));
    }
    return config;
}
