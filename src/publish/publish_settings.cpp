#include "publish/publish_settings.h"

#include "publish/post_to_site.h"
#include "support/program_path.h"

#include <QSettings>
#include <QStringList>

namespace {

QString SettingsFile() { return ResolveProgramPath(QStringLiteral("tesspar.ini")); }

// A value of whole seconds, or the default when missing, not a number or not above 0.
std::chrono::milliseconds Seconds(const QSettings& settings, const QString& key,
                                  std::chrono::milliseconds fallback) {
    bool ok = false;
    const qint64 seconds = settings.value(key).toString().trimmed().toLongLong(&ok);
    if (!ok || seconds <= 0 || seconds > 24 * 3600) return fallback;
    return std::chrono::seconds(seconds);
}

// QSettings reads an unquoted value holding a comma as a list; such a value is meant whole.
QString Text(const QSettings& settings, const QString& key, const QString& fallback) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) return fallback;
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

}  // namespace

HttpTimeouts ReadHttpTimeouts() {
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    const HttpTimeouts defaults;
    HttpTimeouts timeouts;
    timeouts.connect = Seconds(settings, QStringLiteral("ConnectTimeout"), defaults.connect);
    timeouts.stall = Seconds(settings, QStringLiteral("StallTimeout"), defaults.stall);
    timeouts.request = Seconds(settings, QStringLiteral("RequestDeadline"), defaults.request);
    return timeouts;
}

int ReadSitePort() {
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    bool ok = false;
    const int port = settings.value(QStringLiteral("SitePort")).toString().trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : kHttpPort;
}

SeedingClientSetting ReadSeedingClient() {
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    SeedingClientSetting client;
    client.program = Text(settings, QStringLiteral("SeedingClient/Program"), kDefaultSeedingProgram);
    client.arguments =
        Text(settings, QStringLiteral("SeedingClient/Arguments"), kDefaultSeedingArguments);
    return client;
}
