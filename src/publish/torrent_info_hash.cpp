/*
 * Reads a .torrent and reports who it is: the hex v1 info-hash, the name and the file's raw bytes,
 * with status 1, or else a message naming the step that failed and why. Each check returns at
 * once, so at most one message is set, and status and metainfo are filled only after every check
 * has passed.
 */
#include "publish/torrent_info_hash.h"

#include <QFile>

#include <libtorrent/torrent_info.hpp>

namespace lt = libtorrent;

TorrentIdentity ReadTorrentIdentity(const QString& torrentPath) {
    TorrentIdentity identity;
    QFile file(torrentPath);
    const lt::load_torrent_limits limits;
    if (!file.open(QIODevice::ReadOnly)) {
        identity.message =
            QStringLiteral("cannot read %1: %2").arg(torrentPath, file.errorString());
        return identity;
    }
    // This is the same limit libtorrent applies to a buffer, checked before the file is read.
    if (file.size() > limits.max_buffer_size) {
        identity.message = QStringLiteral("%1 is too large for a .torrent").arg(torrentPath);
        return identity;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        identity.message =
            QStringLiteral("cannot read %1: %2").arg(torrentPath, file.errorString());
        return identity;
    }
    // libtorrent reports a malformed file through its error code; the catch is for what it may
    // still throw (allocation) so that nothing leaves this module.
    try {
        lt::error_code error;
        // This constructor reports parse errors through error instead of throwing.
        const lt::torrent_info info(lt::span<const char>(bytes.constData(), bytes.size()), error,
                                    lt::from_span);
        if (error) {
            identity.message = QStringLiteral("%1 is not a torrent: %2")
                                   .arg(torrentPath, QString::fromStdString(error.message()));
            return identity;
        }
        if (!info.info_hashes().has_v1()) {
            identity.message = QStringLiteral("%1 has no v1 info-hash").arg(torrentPath);
            return identity;
        }
        const lt::sha1_hash hash = info.info_hashes().v1;
        // toHex gives 40 lowercase hex characters for the 20-byte hash.
        identity.infoHashV1Hex =
            QByteArray(hash.data(), static_cast<qsizetype>(hash.size())).toHex();
        identity.name = QString::fromStdString(info.name());
    } catch (const std::exception& error) {
        identity.message = QStringLiteral("%1 cannot be read: %2")
                               .arg(torrentPath, QString::fromLocal8Bit(error.what()));
        return identity;
    }
    identity.status = 1;
    // These are the bytes that were parsed, so the hash returned always belongs to this metainfo.
    identity.metainfo = bytes;
    return identity;
}
