/*
 * Checks the console's TLS mode. Each test gets a fresh self-signed certificate and key, made with
 * the openssl command in its sandbox. The first test starts the console with them and compares
 * three clients: one that trusts only that certificate, one with the default trust list, and one
 * that speaks plain HTTP. The second test hands Start broken certificate and key pairs and expects
 * an error text and no listening socket. HttpsTest's SetUp must run before TlsSettings or Trusting
 * are used, since both read the paths it fills.
 */
#include "console_fixture.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {
// A self-signed certificate for 127.0.0.1 and its key, made with the openssl command.
bool MakeCertificate(const QString& certificate, const QString& key) {
    QProcess openssl;
    // The IP subject alternative name lets a verifying client accept the certificate for a URL on
    // 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", certificate, "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // Succeeds only when the process ends within 30 seconds, exits normally and returns 0. If
    // openssl cannot be started the wait returns false, and SetUp's assertion stops the test.
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

class HttpsTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        certificate_ = sandbox_.File(QStringLiteral("cert.pem"));
        key_ = sandbox_.File(QStringLiteral("key.pem"));
        ASSERT_TRUE(MakeCertificate(certificate_, key_));
    }
    WebConsoleSettings TlsSettings() const {
        WebConsoleSettings settings = LoopbackSettings();
        settings.certificate = certificate_;
        settings.key = key_;
        return settings;
    }
    // Trusts the test certificate and nothing else.
    QSslConfiguration Trusting() const {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default CA list with just the test certificate, so verification passes only
        // for a peer presenting it.
        tls.setCaCertificates(QSslCertificate::fromPath(certificate_));
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return tls;
    }

    QString certificate_;
    QString key_;
};
}  // namespace

TEST_F(HttpsTest, ACertificateMakesTheConsoleHttpsOnlyWithSecureCookies) {
    StartConsole(TlsSettings());
    EXPECT_TRUE(console_->Url().startsWith(QStringLiteral("https://127.0.0.1:")));
    ConsoleClient client(BaseUrl(), Trusting());
    const Reply login = client.Login(kTestPassword);
    ASSERT_EQ(login.status, 200) << login.transportError.toStdString();
    const QByteArray cookie = login.Header("Set-Cookie");
    EXPECT_TRUE(cookie.contains("; Secure")) << cookie.toStdString();
    EXPECT_TRUE(cookie.contains("; HttpOnly"));
    const Reply status = client.Get(QStringLiteral("/api/v1/status"));
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(MissingSecurityHeaders(status), QString());

    // Plain HTTP on the same port gets no answer.
    QString plainUrl = BaseUrl();
    // Same host and port, only the scheme changes.
    plainUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    ConsoleClient plain(plainUrl);
    const Reply refused = plain.Get(QStringLiteral("/api/v1/status"));
    EXPECT_EQ(refused.status, 0);
    // A client that does not trust the certificate does not talk to the console.
    ConsoleClient untrusting(BaseUrl(), QSslConfiguration::defaultConfiguration());
    // Status 0 means no HTTP reply at all: the default CA list does not hold the self-signed
    // certificate, so the TLS handshake fails.
    EXPECT_EQ(untrusting.Login(kTestPassword).status, 0);
}

TEST_F(HttpsTest, AnUnusableCertificateOrKeyIsReportedAndNothingListens) {
    const QString otherCertificate = sandbox_.File(QStringLiteral("other-cert.pem"));
    const QString otherKey = sandbox_.File(QStringLiteral("other-key.pem"));
    ASSERT_TRUE(MakeCertificate(otherCertificate, otherKey));
    // Four ways to fail: a missing certificate file, a missing key file, a key that belongs to
    // another certificate, and the two files swapped. Each case builds its own console on the
    // fixture's host, which must return an error starting with "web console: " and not listen.
    const std::pair<QString, QString> cases[] = {
        {sandbox_.File("missing.pem"), key_},
        {certificate_, sandbox_.File("missing.pem")},
        {certificate_, otherKey},  // not the certificate's key
        {key_, certificate_},      // swapped
    };
    for (const auto& [certificate, key] : cases) {
        WebConsoleSettings settings = TlsSettings();
        settings.certificate = certificate;
        settings.key = key;
        WebConsole console(host_, settings);
        const QString error = console.Start();
        EXPECT_TRUE(error.startsWith(QStringLiteral("web console: "))) << error.toStdString();
        EXPECT_FALSE(console.IsListening());
    }
}
