#pragma once

#include <QString>

class IniFile;

// Where and how the web console listens, from tesspar.ini (general section):
//   WebEnabled        1 or 0; default 1 without a window (headless), 0 with one
//   WebBind           the address to listen on; default 127.0.0.1
//   WebPort           default 8890
//   WebCertificate    PEM certificate (chain) file; with WebKey: HTTPS only
//   WebKey            PEM private key file
//   WebAllowPlainHttp 1 lets a non-loopback address serve plain HTTP
struct WebConsoleSettings {
    bool enabled = false;
    QString bind = QStringLiteral("127.0.0.1");
    int port = 8890;  // 0 takes any free port (tests)
    QString certificate;
    QString key;
    bool allowPlainHttp = false;

    bool UsesTls() const { return !certificate.isEmpty() || !key.isEmpty(); }
};

struct WebConsoleSettingsRead {
    WebConsoleSettings settings;
    QString error;  // empty when every value was usable; else what to fix (the console stays off)
};

WebConsoleSettingsRead ReadWebConsoleSettings(const IniFile& ini, bool headless);
// The same from tesspar.ini in the program folder.
WebConsoleSettingsRead ReadWebConsoleSettings(bool headless);

// Why these settings must not start a server (a non-loopback address without a certificate and
// without WebAllowPlainHttp, a certificate without a key, an address that is none); empty when
// they may.
QString WebConsoleSettingsProblem(const WebConsoleSettings& settings);
