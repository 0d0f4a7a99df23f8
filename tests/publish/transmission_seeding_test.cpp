// A real seeding client on loopback: Tesspar builds a release's torrent, hands it to
// transmission-daemon through the SeedingClient setting, and the daemon seeds it from the
// content where it lies. The daemon listens on 127.0.0.1 only, with DHT, local peer discovery,
// peer exchange, port mapping and uTP off, and the torrent names only a loopback tracker.

#include "common/sandbox.h"
#include "pipeline/torrent_builder.h"
#include "publish/seeding_client.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Listening on port 0 makes the system pick an unused loopback port, which is then read back. The
// server closes when it goes out of scope, so the daemon can bind the port later, though nothing
// holds it in between.
int FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Builds the daemon's settings.json. RPC and peers are bound to loopback, and RPC needs no login
// but accepts only 127.0.0.1. The peer port is fixed rather than random. Downloads go to a folder
// in the sandbox, so a torrent found there instead of in the release folder fails the check on
// downloadDir.
QByteArray DaemonSettings(const QString& downloads, int rpcPort, int peerPort) {
    QJsonObject settings{
        {"bind-address-ipv4", "127.0.0.1"},
        {"bind-address-ipv6", "::1"},
        {"rpc-bind-address", "127.0.0.1"},
        {"rpc-port", rpcPort},
        {"rpc-authentication-required", false},
        {"rpc-whitelist-enabled", true},
        {"rpc-whitelist", "127.0.0.1"},
        {"peer-port", peerPort},
        {"peer-port-random-on-start", false},
        {"dht-enabled", false},
        {"lpd-enabled", false},
        {"pex-enabled", false},
        {"port-forwarding-enabled", false},
        {"utp-enabled", false},
        {"download-dir", downloads},
        {"incomplete-dir-enabled", false},
        {"watch-dir-enabled", false},
        {"message-level", 1},
    };
    return QJsonDocument(settings).toJson();
}

// One RPC call with the session-id handshake; the "arguments" object of the answer.
QJsonObject Rpc(int port, const QJsonObject& call) {
    // The daemon refuses a call without its current session id and sends that id in a header. The
    // first attempt therefore only learns the id, and the second carries it.
    QNetworkAccessManager manager;
    QByteArray sessionId;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/transmission/rpc").arg(port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!sessionId.isEmpty()) request.setRawHeader("X-Transmission-Session-Id", sessionId);
        QNetworkReply* reply = manager.post(request, QJsonDocument(call).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Without an answer within 5 seconds the loop ends anyway; the status is then 0, and the
        // attempt counts as failed.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        // The id is read from every reply, so a refused first call arms the retry.
        sessionId = reply->rawHeader("X-Transmission-Session-Id");
        reply->deleteLater();
        // Only HTTP 200 is parsed. A body without an "arguments" object still yields an empty
        // object.
        if (status == 200) return QJsonDocument::fromJson(body).object().value("arguments").toObject();
    }
    // After two failed attempts the caller gets an empty object, and a lookup in it finds no keys,
    // which the polling loops read as not ready yet.
    return {};
}

// Each test gets its own daemon, configured in its own sandbox, started in SetUp and stopped in
// TearDown.
class TransmissionSeedingTest : public ::testing::Test {
protected:
    void SetUp() override {
        daemon_ = QStandardPaths::findExecutable(QStringLiteral("transmission-daemon"));
        remote_ = QStandardPaths::findExecutable(QStringLiteral("transmission-remote"));
        // Both programs are needed: the daemon seeds, and transmission-remote is the program the
        // SeedingClient setting runs.
        if (daemon_.isEmpty() || remote_.isEmpty())
            GTEST_SKIP() << "transmission-daemon is not installed (scripts/install-deps.sh brings it)";
        rpcPort_ = FreePort();
        // The settings file is written into this folder before the start, because the daemon reads
        // it from its -g config folder when it starts.
        const QString config = sandbox_.File(QStringLiteral("transmission"));
        sandbox_.Write(QStringLiteral("transmission/settings.json"),
                       DaemonSettings(sandbox_.File(QStringLiteral("downloads")), rpcPort_, FreePort()));
        process_.setProgram(daemon_);
        // -f keeps the daemon in the foreground, so it remains the child that QProcess started and
        // that terminate and kill reach.
        process_.setArguments({QStringLiteral("-f"), QStringLiteral("-g"), config});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        ASSERT_TRUE(process_.waitForStarted(5000));
        // Polls session-get up to 50 times, 100 ms apart, until the answer has "version", meaning
        // RPC is serving. A daemon that never gets there is not asserted here; the later checks
        // fail instead.
        for (int i = 0; i < 50 && !Rpc(rpcPort_, {{"method", "session-get"}}).contains("version"); ++i)
            QThread::msleep(100);
    }
    void TearDown() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            // A daemon that ignores the terminate request for 5 seconds is killed, so no process
            // outlives the test.
            if (!process_.waitForFinished(5000)) process_.kill();
        }
    }

    Sandbox sandbox_;
    QString daemon_, remote_;
    int rpcPort_ = 0;
    QProcess process_;
};

TEST_F(TransmissionSeedingTest, HandedReleaseIsSeededFromWhereItLies) {
    // 3 * 1024 * 1024 + 123 = 3145851 bytes of varying content, so the daemon must check real data
    // to reach seeding.
    QByteArray big(3 * 1024 * 1024 + 123, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) ^ (i >> 7));
    // The folder name holds a blank and brackets, which must pass unharmed through the Arguments
    // template to the daemon.
    sandbox_.Write(QStringLiteral("releases/Film.2026 [x]/film.bin"), big);
    sandbox_.Write(QStringLiteral("releases/Film.2026 [x]/info.nfo"), "notes\n");
    const QString content = sandbox_.File(QStringLiteral("releases/Film.2026 [x]"));
    const QString torrent = sandbox_.File(QStringLiteral("Film.2026.torrent"));
    TorrentBuildParams params;
    params.contentPath = content;
    params.trackers = {QStringLiteral("http://127.0.0.1:1/announce")};
    params.comment = QStringLiteral("intro");
    const TorrentBuildResult built = BuildTorrent(params);
    // A result of 1 means success; on failure the error text is printed.
    ASSERT_EQ(built.result, 1) << built.error.toStdString();
    sandbox_.Write(QStringLiteral("Film.2026.torrent"), built.torrent);

    // Words are filled one by one, so paths with blanks need no quotes in the template.
    const QString ini = QStringLiteral("[SeedingClient]\nProgram=") + remote_ +
                        QStringLiteral("\nArguments=127.0.0.1:") + QString::number(rpcPort_) +
                        QStringLiteral(" -a %2 -w %3\n");
    // Written into the sandbox as tesspar.ini. With transmission-remote, -a adds a torrent and -w
    // sets the folder where the daemon looks for its data. The downloadDir check below expects %3
    // to be filled with the folder that holds the release.
    sandbox_.Write(QStringLiteral("tesspar.ini"), ini.toUtf8());
    // The return value only says that the client was started. Whether the daemon really seeds is
    // checked below through RPC.
    ASSERT_EQ(StartSeedingClient(content, torrent), 1);

    const QJsonArray fields{"name", "status", "percentDone", "haveValid", "sizeWhenDone", "downloadDir"};
    const QJsonObject torrentGet{{"method", "torrent-get"},
                                 {"arguments", QJsonObject{{"fields", fields}}}};
    QJsonObject seen;
    // Polls up to 100 times, 100 ms apart, and keeps the last torrent seen. The loop ends early
    // only once the daemon has verified every piece from the existing files, since there are no
    // peers to download from.
    for (int i = 0; i < 100; ++i) {
        const QJsonArray torrents = Rpc(rpcPort_, torrentGet).value("torrents").toArray();
        if (!torrents.isEmpty()) seen = torrents.first().toObject();
        if (seen.value("status").toInt() == 6 && seen.value("percentDone").toDouble() == 1.0) break;
        QThread::msleep(100);
    }
    EXPECT_EQ(seen.value("name").toString(), QStringLiteral("Film.2026 [x]"));
    // The daemon must use the folder that holds the release, not its own downloads folder, so the
    // content is seeded from where it lies.
    EXPECT_EQ(seen.value("downloadDir").toString(), sandbox_.File(QStringLiteral("releases")));
    EXPECT_EQ(seen.value("status").toInt(), 6) << "6 is seeding";
    EXPECT_EQ(seen.value("percentDone").toDouble(), 1.0);
    // Every byte the torrent describes must be verified.
    EXPECT_EQ(seen.value("haveValid").toDouble(), seen.value("sizeWhenDone").toDouble());
    // The torrent holds both files: 3145851 bytes of film.bin plus the 6 bytes of info.nfo give
    // 3145857, which is more than big.size().
    EXPECT_GT(seen.value("sizeWhenDone").toDouble(), big.size());
}
}  // namespace
