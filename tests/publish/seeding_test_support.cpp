/*
 * Builds the fixtures the seeding-client tests share: a generated release with its torrent and
 * info hash, the ini example taken from the seeding documentation, an owner-only password file,
 * and real transmission-daemon and qbittorrent-nox processes bound to loopback. Each client gets
 * its settings written into the sandbox before launch. It is then polled over HTTP until it
 * answers or exits, and Stop ends it with terminate and then kill. Restart reuses the program and
 * arguments that Start set, so Start must run first. Rpc and Get cache the Transmission session id
 * and the qBittorrent cookie in mutable members, so const calls can reuse them.
 */
#include "seeding_test_support.h"

#include "common/bencode_reader.h"
#include "pipeline/torrent_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>
#include <QThread>

// Listening on port 0 lets the system pick an unused loopback port. The server closes when it goes
// out of scope, so only the number is handed on, not the open socket.
int FreeLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

TestRelease MakeTestRelease(const Sandbox& sandbox, const QString& name, qint64 size, int seed) {
    QByteArray data(size, '\0');
    // Each byte is the low 8 bits of (i*131 + seed) XOR (i/128), so different seeds give different
    // contents. For example, seed 5 gives byte 5 at i = 0 and byte 136 at i = 1.
    for (qint64 i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed) ^ (i >> 7));
    sandbox.Write(QStringLiteral("releases/") + name + QStringLiteral("/data.bin"), data);
    sandbox.Write(QStringLiteral("releases/") + name + QStringLiteral("/说明.nfo"), "notes\n");
    TestRelease release;
    release.content = sandbox.File(QStringLiteral("releases/") + name);
    // The extra 6 bytes are the "notes\n" text file written beside the data file.
    release.size = size + 6;
    TorrentBuildParams params;
    params.contentPath = release.content;
    params.trackers = {QStringLiteral("http://127.0.0.1:1/announce")};
    const TorrentBuildResult built = BuildTorrent(params);
    // When the builder does not report 1, the release comes back with only content and size set;
    // torrent and infoHash stay empty.
    if (built.result != 1) return release;
    release.torrent = sandbox.Write(name + QStringLiteral(".torrent"), built.torrent);
    const BValue torrent = ParseBencode(built.torrent);
    // The hash is SHA-1 over the info dictionary's raw bencoded bytes as the builder wrote them,
    // and toHex gives 40 lower-case hex digits.
    release.infoHash =
        QCryptographicHash::hash(torrent["info"].raw, QCryptographicHash::Sha1).toHex();
    return release;
}

QByteArray DocumentedExample(const QByteArray& marker) {
    QFile file(QStringLiteral(TESSPAR_SOURCE_DIR "/docs/seeding-and-notifications.md"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Splitting on every backtick turns a fence "```ini\n...```" into one element that starts with
    // "ini\n", surrounded by empty ones. mid(4) then drops that tag line, and the first block that
    // holds the marker is returned.
    const QList<QByteArray> blocks = file.readAll().split('`');
    for (const QByteArray& block : blocks)
        if (block.startsWith("ini\n") && block.contains(marker)) return block.mid(4);
    return {};
}

QString WritePasswordFile(const Sandbox& sandbox, const QString& name, const QByteArray& secret) {
    // A trailing newline is appended to the secret, and the permissions are then narrowed to owner
    // read and write.
    const QString path = sandbox.Write(name, secret + '\n');
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

namespace {

// Polls up to 100 times, about 100 ms apart plus each request's own time. It gives up at once when
// the process is no longer running, so a daemon that exits on bad settings fails fast instead of
// after the full wait.
bool WaitForAnswer(const QString& url, QProcess& process) {
    for (int i = 0; i < 100; ++i) {
        if (process.state() != QProcess::Running) return false;
        WebRequest request;
        request.url = url;
        request.timeouts = {std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
        if (SendWebRequest(request, {}).Answered()) return true;
        QThread::msleep(100);
    }
    return false;
}

void EndProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    // terminate asks for a clean shutdown and gets 15 s. Only after that is the process killed,
    // with 5 s more to reap it.
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

TestTransmission::~TestTransmission() { Stop(); }

bool TestTransmission::Start(const Sandbox& sandbox, QString& why) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("transmission-daemon"));
    if (daemon.isEmpty()) {
        why = QStringLiteral(
            "transmission-daemon is not installed (scripts/install-deps.sh brings it)");
        return false;
    }
    // port_ is kept so that Url() and Restart reach the same RPC port; the peer port below is a
    // second, separate free port.
    port_ = FreeLoopbackPort();
    const QJsonObject settings{
        {"bind-address-ipv4", "127.0.0.1"},
        {"bind-address-ipv6", "::1"},
        {"rpc-bind-address", "127.0.0.1"},
        {"rpc-port", port_},
        {"rpc-authentication-required", true},
        {"rpc-username", kUser},
        {"rpc-password", kPassword},
        {"rpc-whitelist-enabled", true},
        {"rpc-whitelist", "127.0.0.1"},
        {"peer-port", FreeLoopbackPort()},
        {"peer-port-random-on-start", false},
        {"dht-enabled", false},
        {"lpd-enabled", false},
        {"pex-enabled", false},
        {"port-forwarding-enabled", false},
        {"utp-enabled", false},
        {"blocklist-enabled", false},
        {"download-dir", sandbox.File(QStringLiteral("transmission-downloads"))},
        {"incomplete-dir-enabled", false},
        {"watch-dir-enabled", false},
        {"message-level", 1},
    };
    // The daemon reads settings.json from the folder passed after -g, so the file has to be in
    // place before the process starts.
    sandbox.Write(QStringLiteral("transmission/settings.json"), QJsonDocument(settings).toJson());
    process_.setProgram(daemon);
    process_.setArguments(
        {QStringLiteral("-f"), QStringLiteral("-g"), sandbox.File(QStringLiteral("transmission"))});
    // The daemon's stderr goes to the test's own stderr, while stdout stays inside the QProcess.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000) || !WaitForAnswer(Url(), process_)) {
        why = QStringLiteral("transmission-daemon did not come up");
        return false;
    }
    return true;
}

void TestTransmission::Stop() { EndProcess(process_); }

// Program, arguments and the settings folder with its fixed rpc-port all come from Start, so
// Restart only works after a Start.
bool TestTransmission::Restart() {
    Stop();
    process_.start();
    return process_.waitForStarted(5000) && WaitForAnswer(Url(), process_);
}

QString TestTransmission::Url() const {
    return QStringLiteral("http://127.0.0.1:%1/transmission/rpc").arg(port_);
}

QJsonObject TestTransmission::Rpc(const QString& method, const QJsonObject& arguments) const {
    WebRequest request;
    request.url = Url();
    request.method = "POST";
    request.user = QString::fromLatin1(kUser);
    request.password = QString::fromLatin1(kPassword);
    request.body =
        QJsonDocument(QJsonObject{{"method", method}, {"arguments", arguments}}).toJson();
    // Transmission answers 409 with a fresh X-Transmission-Session-Id when the id sent is missing
    // or stale; that id is stored and the call is repeated once. A second 409 ends the loop with
    // an empty object, and so does a body that is not a JSON object.
    for (int attempt = 0; attempt < 2; ++attempt) {
        request.headers = {{"X-Transmission-Session-Id", sessionId_}};
        const WebAnswer answer = SendWebRequest(request, {});
        if (answer.httpStatus == 409) {
            sessionId_ = answer.Header("X-Transmission-Session-Id");
            continue;
        }
        return QJsonDocument::fromJson(answer.body).object();
    }
    return {};
}

QByteArray QbittorrentPasswordHash(const QByteArray& password, const QByteArray& salt) {
    // Uses PBKDF2 with SHA-512, 100,000 iterations and a 64-byte key. With a 16-byte salt the
    // result is "@ByteArray(", 24 base64 characters, ":", 88 base64 characters and ")".
    const QByteArray key =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha512, password, salt, 100000, 64);
    return "@ByteArray(" + salt.toBase64() + ':' + key.toBase64() + ')';
}

TestQbittorrent::~TestQbittorrent() { Stop(); }

bool TestQbittorrent::Start(const Sandbox& sandbox, QString& why) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("qbittorrent-nox"));
    if (program.isEmpty()) {
        why =
            QStringLiteral("qbittorrent-nox is not installed (scripts/install-deps.sh brings it)");
        return false;
    }
    port_ = FreeLoopbackPort();
    QByteArray salt(16, '\0');
    // A new random salt is drawn on every Start, so the stored hash differs per run while
    // kPassword still logs in.
    for (char& byte : salt) byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // The profile is the whole of qBittorrent's state: a fresh one per test.
    const QByteArray conf =
        "[LegalNotice]\n"
        "Accepted=true\n"
        "\n"
        "[BitTorrent]\n"
        "Session\\BTProtocol=TCP\n"
        "Session\\DHTEnabled=false\n"
        "Session\\LSDEnabled=false\n"
        "Session\\PeXEnabled=false\n"
        "Session\\Interface=lo\n"
        "Session\\InterfaceName=lo\n"
        "Session\\InterfaceAddress=127.0.0.1\n"
        "Session\\Port=" +
        QByteArray::number(FreeLoopbackPort()) +
        "\n"
        "Session\\QueueingSystemEnabled=false\n"
        "Session\\DefaultSavePath=" +
        sandbox.File(QStringLiteral("qbittorrent-downloads")).toUtf8() +
        "\n"
        "\n"
        "[Network]\n"
        "PortForwardingEnabled=false\n"
        "\n"
        "[Preferences]\n"
        "Connection\\ResolvePeerCountries=false\n"
        "WebUI\\Address=127.0.0.1\n"
        "WebUI\\Port=" +
        QByteArray::number(port_) +
        "\n"
        "WebUI\\Username=" +
        kUser +
        "\n"
        "WebUI\\Password_PBKDF2=\"" +
        QbittorrentPasswordHash(kPassword, salt) + "\"\n";
    // The config goes under <profile>/qBittorrent/config, written before the process starts with
    // --profile pointing at sandbox/qbittorrent.
    sandbox.Write(QStringLiteral("qbittorrent/qBittorrent/config/qBittorrent.conf"), conf);
    process_.setProgram(program);
    process_.setArguments(
        {QStringLiteral("--profile=") + sandbox.File(QStringLiteral("qbittorrent"))});
    // Its notices (the legal notice, "Exiting cleanly") go to a log beside the profile.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(sandbox.File(QStringLiteral("qbittorrent.log")));
    process_.start();
    if (!process_.waitForStarted(5000) ||
        !WaitForAnswer(Url() + QStringLiteral("/api/v2/app/version"), process_)) {
        why = QStringLiteral("qbittorrent-nox did not come up: ") +
              QString::fromUtf8(sandbox.Read(QStringLiteral("qbittorrent.log")).right(2000));
        return false;
    }
    return true;
}

void TestQbittorrent::Stop() { EndProcess(process_); }

bool TestQbittorrent::Restart() {
    Stop();
    process_.start();
    return process_.waitForStarted(5000) &&
           WaitForAnswer(Url() + QStringLiteral("/api/v2/app/version"), process_);
}

QString TestQbittorrent::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

QByteArray TestQbittorrent::Get(const QString& path) const {
    const QByteArray origin = Url().toUtf8();
    // Logs in only when no cookie is cached, and sends the Web UI's own origin as Referer on both
    // the login and the request. The cookie kept is the part of Set-Cookie before the first ';',
    // e.g. "SID=abc; HttpOnly" becomes "SID=abc". When that part is empty, the next call logs in
    // again.
    if (sid_.isEmpty()) {
        WebRequest login;
        login.url = Url() + QStringLiteral("/api/v2/auth/login");
        login.method = "POST";
        login.headers = {{"Referer", origin},
                         {"Content-Type", "application/x-www-form-urlencoded"}};
        login.body =
            QByteArray("username=") + kUser + "&password=" + QUrl::toPercentEncoding(kPassword);
        const WebAnswer answer = SendWebRequest(login, {});
        sid_ = answer.Header("Set-Cookie").split(';').first();
    }
    WebRequest request;
    request.url = Url() + path;
    request.headers = {{"Referer", origin}, {"Cookie", sid_}};
    return SendWebRequest(request, {}).body;
}
