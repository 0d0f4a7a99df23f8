#pragma once

// What the seeding-client tests share: a small release with its torrent, and the two real clients
// started on loopback with their own settings folders in the sandbox. Both clients listen on
// 127.0.0.1 only, with DHT, local peer discovery, peer exchange, port mapping and uTP off; the
// torrents name only a loopback tracker where nothing listens.

#include "common/sandbox.h"
#include "publish/seeding_client_config.h"
#include "publish/web_request.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

int FreeLoopbackPort();

struct TestRelease {
    QString content;      // the folder holding the files
    QString torrent;      // its .torrent, beside the releases folder
    QByteArray infoHash;  // 40 lower-case hex digits, from the bencoded info dictionary itself
    qint64 size = 0;
};

// A folder `name` below sandbox/releases with a file of `size` bytes made from `seed` and a small
// text file, and its torrent built by the pipeline's builder.
TestRelease MakeTestRelease(const Sandbox& sandbox, const QString& name, qint64 size, int seed);

// The ```ini block of docs/seeding-and-notifications.md that holds `marker`, so that the examples
// operators copy are the ones the tests run; empty when there is none.
QByteArray DocumentedExample(const QByteArray& marker);

// Writes `secret` into `name` in the sandbox, readable by its owner only; returns the full path.
QString WritePasswordFile(const Sandbox& sandbox, const QString& name, const QByteArray& secret);

// A transmission-daemon in the foreground, its settings in sandbox/transmission, with RPC
// authentication on.
class TestTransmission {
public:
    static constexpr char kUser[] = "tess";
    static constexpr char kPassword[] = "rpc-Pa55 word";

    ~TestTransmission();
    // False (with the reason in `why`) when the daemon is missing or does not come up.
    bool Start(const Sandbox& sandbox, QString& why);
    void Stop();
    // Stops the daemon and starts it again on the same port and settings folder.
    bool Restart();
    QString Url() const;
    // One RPC call, session id included, with the right password; the whole answer document.
    QJsonObject Rpc(const QString& method, const QJsonObject& arguments) const;

private:
    QProcess process_;
    int port_ = 0;
    mutable QByteArray sessionId_;
};

// A qbittorrent-nox with its own profile folder (sandbox/qbittorrent), the legal notice accepted
// and the Web UI password stored as qBittorrent stores it: PBKDF2-HMAC-SHA512 of 100,000 rounds
// over a random 16-byte salt. Nothing is bypassed: localhost must log in like any other address.
class TestQbittorrent {
public:
    static constexpr char kUser[] = "tess";
    static constexpr char kPassword[] = "webui-Pa55 word";

    ~TestQbittorrent();
    bool Start(const Sandbox& sandbox, QString& why);
    void Stop();
    bool Restart();
    QString Url() const;
    // A logged-in GET of `path` below the Web UI; the answer's body.
    QByteArray Get(const QString& path) const;

private:
    QProcess process_;
    int port_ = 0;
    mutable QByteArray sid_;
};

// "@ByteArray(<salt>:<key>)", base64 each, as qBittorrent keeps WebUI\Password_PBKDF2.
QByteArray QbittorrentPasswordHash(const QByteArray& password, const QByteArray& salt);
