/*
 * Reads publishing values from tesspar.ini, loading the file again on each call. The timeouts go
 * through Seconds, which falls back key by key. The site port and the seeding client take their
 * defaults when a value is missing or unusable.
 */
#include "publish/publish_settings.h"

#include "publish/post_to_site.h"
#include "support/ini_file.h"
#include "support/program_path.h"


namespace {

IniFile Settings() { return IniFile::Load(ResolveProgramPath(QStringLiteral("tesspar.ini"))); }

// A value of whole seconds, or the default when missing, not a number or not above 0.
std::chrono::milliseconds Seconds(const IniFile& settings, const QString& key,
                                  std::chrono::milliseconds fallback) {
    bool ok = false;
    const qint64 seconds = settings.Value(key).value_or(QString()).trimmed().toLongLong(&ok);
    // Accepted range is 1 to 86400 seconds: "45" gives 45000 ms, while "0", "-5", "abc" or "90000"
    // give the fallback.
    if (!ok || seconds <= 0 || seconds > 24 * 3600) return fallback;
    return std::chrono::seconds(seconds);
}

}  // namespace

HttpTimeouts ReadHttpTimeouts() {
    const IniFile settings = Settings();
    // A default HttpTimeouts supplies each fallback, so one bad key only resets its own timeout.
    const HttpTimeouts defaults;
    HttpTimeouts timeouts;
    timeouts.connect = Seconds(settings, QStringLiteral("ConnectTimeout"), defaults.connect);
    timeouts.stall = Seconds(settings, QStringLiteral("StallTimeout"), defaults.stall);
    timeouts.request = Seconds(settings, QStringLiteral("RequestDeadline"), defaults.request);
    return timeouts;
}

int ReadSitePort() {
    bool ok = false;
    const int port = Settings().Value(QStringLiteral("SitePort")).value_or(QString()).trimmed().toInt(&ok);
    // The port must parse and lie in 1 to 65535; otherwise kHttpPort (80) is returned.
    return ok && port > 0 && port <= 65535 ? port : kHttpPort;
}

SeedingClientSetting ReadSeedingClient() {
    const IniFile settings = Settings();
    SeedingClientSetting client;
    // The defaults apply when Value gives no value for the key.
    client.program =
        settings.Value(QStringLiteral("SeedingClient/Program")).value_or(kDefaultSeedingProgram);
    client.arguments =
        settings.Value(QStringLiteral("SeedingClient/Arguments")).value_or(kDefaultSeedingArguments);
    return client;
}
