#pragma once

#include <QByteArray>
#include <QString>

// What a seeding client is told and asked about a .torrent.
struct TorrentIdentity {
    int status = 0;  // 1 read; 0 unreadable or not a v1 torrent (message says why)
    QString message;
    QByteArray metainfo;       // the file's bytes, as sent to the client
    QByteArray infoHashV1Hex;  // SHA-1 of the bencoded info dictionary, 40 lower-case hex digits
    QString name;              // the name the client gives the content
};

// Reads the .torrent at `torrentPath` and works out its v1 info-hash.
TorrentIdentity ReadTorrentIdentity(const QString& torrentPath);
