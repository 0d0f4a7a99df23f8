#pragma once

#include <QByteArray>
#include <QString>

// What the posting engine needs of a written .torrent.
struct TorrentFacts {
    QString name;
    qint64 totalSize = 0;
    QString magnetLink;
};

// Loads a .torrent file; 1 on success, 0 when it cannot be read or is not a torrent.
int LoadTorrentFacts(const QString& torrentPath, TorrentFacts& facts);

// "magnet:?xt=urn:btih:" + base32 of the 20-byte v1 info-hash, then "&dn=" with the name when it
// is not empty and "&tr=" with the first tracker when there is one, both percent-escaped.
QString MakeMagnetUri(const QByteArray& infoHash, const QString& name, const QString& firstTracker);
