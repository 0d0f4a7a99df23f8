/*
 * Checks how the web console's settings are read from tesspar.ini, which settings pass the
 * start-up check, and how Start and Stop behave. Reading goes through a sandbox file. Validation
 * goes through WebConsoleSettingsProblem, where an empty string means the console may start, and
 * real WebConsole instances cover failed binds and shutdown.
 */
#include "common/sandbox.h"
#include "fake_host.h"
#include "support/ini_file.h"
#include "web/web_console.h"

#include <gtest/gtest.h>

namespace {
// Writes the given ini text into a fresh sandbox and reads it back for the given mode.
WebConsoleSettingsRead Read(const QByteArray& ini, bool headless) {
    Sandbox sandbox;
    sandbox.Write(QStringLiteral("tesspar.ini"), ini);
    return ReadWebConsoleSettings(headless);
}
}  // namespace

TEST(WebConsoleSettingsTest, TessparIniIsReadWithTheModesDefault) {
    const WebConsoleSettingsRead headless = Read("", true);
    EXPECT_TRUE(headless.error.isEmpty());
    EXPECT_TRUE(headless.settings.enabled);
    EXPECT_EQ(headless.settings.bind, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(headless.settings.port, 8890);
    EXPECT_FALSE(headless.settings.UsesTls());
    // With an empty file, headless mode is enabled by default and the other mode is not.
    EXPECT_FALSE(Read("", false).settings.enabled);

    const WebConsoleSettingsRead set = Read(
        "[General]\nWebEnabled=1\nWebBind=0.0.0.0\nWebPort=9443\nWebCertificate=/etc/c.pem\n"
        "WebKey=/etc/k.pem\nWebAllowPlainHttp=1\n",
        false);
    EXPECT_TRUE(set.error.isEmpty());
    EXPECT_TRUE(set.settings.enabled);
    EXPECT_EQ(set.settings.bind, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(set.settings.port, 9443);
    EXPECT_EQ(set.settings.certificate, QStringLiteral("/etc/c.pem"));
    EXPECT_EQ(set.settings.key, QStringLiteral("/etc/k.pem"));
    EXPECT_TRUE(set.settings.allowPlainHttp);
    // A key with no [General] header is still read, and an explicit 0 overrides the headless
    // default.
    EXPECT_FALSE(Read("WebEnabled=0\n", true).settings.enabled);

    // Ports must lie in 1 to 65535 and be fully numeric, and the flags accept 1 but not yes or
    // true.
    for (const char* bad : {"WebPort=0\n", "WebPort=65536\n", "WebPort=80x\n", "WebEnabled=yes\n",
                            "WebAllowPlainHttp=true\n"})
        EXPECT_FALSE(Read(bad, true).error.isEmpty()) << bad;
}

TEST(WebConsoleSettingsTest, OnlyLoopbackMayServePlainHttpUnlessAllowed) {
    struct Case {
        const char* bind;
        const char* certificate;
        const char* key;
        bool allowPlain;
        bool starts;
    };
    // Plain HTTP is accepted on loopback names, or on any address when allowed, unless that
    // address is a non-loopback name. A certificate and key given together also pass, while either
    // one alone fails even on loopback.
    const Case cases[] = {
        {"127.0.0.1", "", "", false, true},
        {"localhost", "", "", false, true},
        {"::1", "", "", false, true},
        {"0.0.0.0", "", "", false, false},
        {"192.168.1.10", "", "", false, false},
        {"::", "", "", false, false},
        {"0.0.0.0", "", "", true, true},
        {"0.0.0.0", "/c.pem", "/k.pem", false, true},
        {"0.0.0.0", "/c.pem", "", false, false},
        {"127.0.0.1", "", "/k.pem", false, false},
        {"console.example", "", "", true, false},
    };
    for (const Case& c : cases) {
        WebConsoleSettings settings;
        settings.enabled = true;
        settings.bind = QString::fromLatin1(c.bind);
        settings.certificate = QString::fromLatin1(c.certificate);
        settings.key = QString::fromLatin1(c.key);
        settings.allowPlainHttp = c.allowPlain;
        EXPECT_EQ(WebConsoleSettingsProblem(settings).isEmpty(), c.starts)
            << c.bind << " " << c.certificate;
    }
}

TEST(WebConsoleSettingsTest, ANonLoopbackAddressWithoutCertificateDoesNotStart) {
    Sandbox sandbox;
    FakeHost host;
    WebConsoleSettings settings;
    settings.enabled = true;
    settings.bind = QStringLiteral("0.0.0.0");
    // Port 0 ensures that no fixed port plays a part; a refused start must still leave Port() at
    // 0.
    settings.port = 0;
    WebConsole console(host, settings);
    const QString error = console.Start();
    EXPECT_TRUE(error.contains(QStringLiteral("WebCertificate"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("WebAllowPlainHttp"))) << error.toStdString();
    EXPECT_FALSE(console.IsListening());
    EXPECT_EQ(console.Port(), 0);

    WebConsoleSettings off;
    off.enabled = false;
    WebConsole disabled(host, off);
    // A disabled console returns no error and simply does not listen.
    EXPECT_TRUE(disabled.Start().isEmpty());
    EXPECT_FALSE(disabled.IsListening());
}

TEST(WebConsoleSettingsTest, APortInUseIsReportedAndStopIsQuickAndRepeatable) {
    Sandbox sandbox;
    FakeHost host;
    WebConsoleSettings settings;
    settings.enabled = true;
    // Port 0 makes the first console take a free port, which the second console then reuses so
    // that its bind fails and the error names the port.
    settings.port = 0;
    WebConsole first(host, settings);
    ASSERT_TRUE(first.Start().isEmpty());
    settings.port = first.Port();
    WebConsole second(host, settings);
    const QString error = second.Start();
    EXPECT_TRUE(error.contains(QString::number(first.Port()))) << error.toStdString();
    EXPECT_FALSE(second.IsListening());

    const auto before = std::chrono::steady_clock::now();
    first.Stop();
    // A second Stop must be harmless, and both calls together must finish within three seconds.
    first.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_FALSE(first.IsListening());
}
