#pragma once

#include "config/run_config.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

// What a .torrent is made of.
struct TorrentBuildParams {
    QString contentPath;  // the file or folder the torrent describes
    QStringList trackers;  // "announce" is the first; "announce-list" one tier each when several
    QList<DhtNode> nodes;
    QString comment;
    bool privateTorrent = false;
    int hashThreads = 2;
    std::stop_token stop;  // hashing ends early (result -1) when a stop is requested
    // Called as hashing goes on, with the share of pieces done (0 to 100), from any hashing
    // thread; at most once per percent.
    std::function<void(int percent)> progress;
};

struct TorrentBuildResult {
    int result = 0;      // 1 built, 0 nothing to describe (no file left after the filter), -1 failed
    QByteArray torrent;  // the bencoded metainfo when built
    QString error;       // why it failed
    qint64 totalSize = 0;
    int pieceSize = 0;
    int fileCount = 0;
};

// Builds a BitTorrent v1 metainfo of the content: the sorted file list, the piece size of
// PieceSizeFor, SHA-1 piece hashes made on several threads, the trackers, the DHT nodes, the
// comment, "created by" "[QDBTAutoMake]", the creation date and, when asked, "private" 1. Content
// that is unreadable, or that changes while it is hashed, gives -1 and no torrent.
TorrentBuildResult BuildTorrent(const TorrentBuildParams& params);
