#pragma once

// The [SeedingClient] section of tesspar.ini in the program folder: which client seeds each
// published release, and how it is reached.

#include <QString>
#include <QStringList>

#include <chrono>

enum class SeedingClientKind {
    kCommand,       // a program started on the release (Program, Arguments): the default
    kTransmission,  // Transmission's RPC (transmission-daemon, transmission-qt with remote access)
    kQbittorrent,   // qBittorrent's Web API (qbittorrent-nox, qBittorrent with the Web UI on)
};

inline constexpr std::chrono::seconds kDefaultConfirmTime{300};

struct SeedingClientConfig {
    int status = 1;   // 1 usable; 0 a value is wrong and nothing should be handed to the client
    QString message;  // every wrong value, one per line; never the password

    SeedingClientKind kind = SeedingClientKind::kCommand;
    QString program;    // kCommand
    QString arguments;  // kCommand
    QString url;        // the client's API address
    QString user;
    QString password;  // read from PasswordFile; kept out of every message and log line
    bool paused = false;
    QString category;        // qBittorrent's category
    QStringList labels;      // Transmission's labels, qBittorrent's tags
    bool skipCheck = false;  // qBittorrent only
    std::chrono::seconds confirmTime = kDefaultConfirmTime;  // 0: no confirmation is asked
};

inline const QString kDefaultTransmissionUrl =
    QStringLiteral("http://127.0.0.1:9091/transmission/rpc");
inline const QString kDefaultQbittorrentUrl = QStringLiteral("http://127.0.0.1:8080");

// Reads [SeedingClient]: Kind (command, transmission or qbittorrent; default command), Url,
// User, PasswordFile, Paused (0 or 1), Category (qbittorrent), Labels (comma-separated),
// SkipCheck (0 or 1, qbittorrent) and ConfirmSeconds (0 to 86400, default 300); Program and
// Arguments for the command kind, read as ReadSeedingClient reads them. The file is read at each
// call, so an edit takes effect with the next release.
SeedingClientConfig ReadSeedingClientConfig();

// The kind's name as written in tesspar.ini.
QString SeedingClientKindName(SeedingClientKind kind);
