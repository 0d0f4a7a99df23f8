/*
 * Turns the general section of tesspar.ini into WebConsoleSettings, and later checks whether those
 * settings may start a server. ReadWebConsoleSettings fills each field from its key and keeps the
 * struct's default when a key is missing or empty. Only the first unusable value goes into the
 * returned error, but every field read is still returned. WebConsoleSettingsProblem is a separate
 * check on the finished settings: it parses the bind address and refuses combinations that are
 * malformed or that would send passwords unencrypted past the loopback address.
 */
#include "web/web_console_settings.h"

#include "support/ini_file.h"
#include "support/program_path.h"

#include <QHostAddress>

namespace {
// Reads a 0/1 switch; anything else is an error, so that a typo does not silently expose or hide
// the console.
bool ReadSwitch(const IniFile& ini, const QString& key, bool fallback, QString& error) {
    const std::optional<QString> value = ini.Value(key);
    // An absent key and an empty value both fall back, so "WebEnabled=" means the default, not
    // off.
    if (!value || value->isEmpty()) return fallback;
    if (*value == QLatin1String("1")) return true;
    if (*value == QLatin1String("0")) return false;
    // Only the first bad value is reported; a later one leaves the earlier message as the one the
    // caller prints.
    if (error.isEmpty())
        error = QStringLiteral("tesspar.ini: %1=%2 is neither 0 nor 1").arg(key, *value);
    return fallback;
}

QString ReadText(const IniFile& ini, const QString& key, const QString& fallback) {
    const std::optional<QString> value = ini.Value(key);
    return value && !value->isEmpty() ? *value : fallback;
}

// "localhost" is the one name accepted: it is what an operator types for the loopback address.
QHostAddress AddressOf(const QString& bind) {
    if (bind.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    // Any other text must be a literal IP address; a host name gives a null QHostAddress, which
    // WebConsoleSettingsProblem reports.
    return QHostAddress(bind);
}
}  // namespace

WebConsoleSettingsRead ReadWebConsoleSettings(const IniFile& ini, bool headless) {
    WebConsoleSettingsRead read;
    WebConsoleSettings& settings = read.settings;
    // The default follows the window: with headless true, a missing WebEnabled turns the console
    // on.
    settings.enabled = ReadSwitch(ini, QStringLiteral("WebEnabled"), headless, read.error);
    settings.bind = ReadText(ini, QStringLiteral("WebBind"), settings.bind);
    // The default port is turned back into text, so a missing key goes through the same check as a
    // written one: 8890 becomes "8890" and then 8890 again.
    const QString port = ReadText(ini, QStringLiteral("WebPort"), QString::number(settings.port));
    bool isNumber = false;
    const int number = port.toInt(&isNumber);
    // Port 0 is refused here even though the struct accepts it. For example, "WebPort=70000"
    // parses but fails the range, leaving settings.port at 8890 and setting the error.
    if (isNumber && number >= 1 && number <= 65535) {
        settings.port = number;
    } else if (read.error.isEmpty()) {
        read.error = QStringLiteral("tesspar.ini: WebPort=%1 is not a port (1 to 65535)").arg(port);
    }
    settings.certificate = ReadText(ini, QStringLiteral("WebCertificate"), QString());
    settings.key = ReadText(ini, QStringLiteral("WebKey"), QString());
    settings.allowPlainHttp =
        ReadSwitch(ini, QStringLiteral("WebAllowPlainHttp"), false, read.error);
    return read;
}

WebConsoleSettingsRead ReadWebConsoleSettings(bool headless) {
    return ReadWebConsoleSettings(IniFile::Load(ResolveProgramPath(QStringLiteral("tesspar.ini"))),
                                  headless);
}

QString WebConsoleSettingsProblem(const WebConsoleSettings& settings) {
    const QHostAddress address = AddressOf(settings.bind);
    if (address.isNull())
        return QStringLiteral("web console: WebBind=%1 is not an IP address").arg(settings.bind);
    // One is set without the other; UsesTls would already count either one alone as TLS.
    if (settings.certificate.isEmpty() != settings.key.isEmpty())
        return QStringLiteral(
            "web console: WebCertificate and WebKey must be set together (PEM files)");
    if (!settings.UsesTls() && !address.isLoopback() && !settings.allowPlainHttp)
        return QStringLiteral(
                   "web console: not started: WebBind=%1 is reachable from other machines and "
                   "no certificate is set, so passwords would cross the network unencrypted. "
                   "Set WebCertificate and WebKey in tesspar.ini for HTTPS, or "
                   "WebAllowPlainHttp=1 to accept plain HTTP, or bind to 127.0.0.1.")
            .arg(settings.bind);
    return QString();
}
