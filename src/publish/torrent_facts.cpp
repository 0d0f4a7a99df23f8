/*
 * Reads a .torrent into memory through QFile and lets libtorrent parse it, then keeps its name,
 * total size and a magnet link. The link is built here from the v1 info-hash, the name and the
 * first tracker: Base32 encodes the hash and Escaped percent-escapes the text. facts is written
 * only after the file has parsed and shown a v1 hash; every failure, from opening to parsing,
 * gives 0.
 */
#include "publish/torrent_facts.h"

#include <QFile>

#include <libtorrent/torrent_info.hpp>

#include <cstring>
#include <exception>

namespace lt = libtorrent;

namespace {

// RFC 4648 base32 without padding: 20 bytes give 32 characters.
QString Base32(const QByteArray& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString out;
    quint32 buffer = 0;
    // Only the low `bits` bits of buffer are pending; older ones are shifted out of the 32-bit
    // word, which is harmless because at most 12 bits are ever pending.
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            out.append(QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    // The last 1 to 4 bits are padded on the right with zeros. 20 bytes are 160 bits, exactly 32
    // groups of five, so a v1 hash never reaches this.
    if (bits > 0) out.append(QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]));
    return out;
}

// Keeps letters, digits and -_.!~*() of the UTF-8 text; every other byte becomes %xx.
QString Escaped(const QString& text) {
    static const char hex[] = "0123456789abcdef";
    QString out;
    for (const char c : text.toUtf8()) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                          (b != 0 && std::strchr("-_.!~*()", b) != nullptr);
        if (keep) {
            out.append(QLatin1Char(static_cast<char>(b)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 15]));
        }
    }
    return out;
}

}  // namespace

QString MakeMagnetUri(const QByteArray& infoHash, const QString& name, const QString& firstTracker) {
    QString link = QStringLiteral("magnet:?xt=urn:btih:") + Base32(infoHash);
    if (!name.isEmpty()) link += QStringLiteral("&dn=") + Escaped(name);
    if (!firstTracker.isEmpty()) link += QStringLiteral("&tr=") + Escaped(firstTracker);
    return link;
}

int LoadTorrentFacts(const QString& torrentPath, TorrentFacts& facts) {
    // Read through Qt, so any path the program can name can be loaded, whatever the code page.
    QFile file(torrentPath);
    const lt::load_torrent_limits limits;
    // A file larger than libtorrent's default buffer limit is refused before it is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limits.max_buffer_size) return 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return 0;
    try {
        // This constructor reports a malformed file by throwing, which the catches below turn into
        // 0.
        const lt::torrent_info info(lt::span<const char>(bytes.constData(), bytes.size()), limits,
                                    lt::from_span);
        // A v2-only torrent has no SHA-1 hash to put after btih, so it is refused.
        if (!info.info_hashes().has_v1()) return 0;
        const lt::sha1_hash hash = info.info_hashes().v1;
        const std::vector<lt::announce_entry>& trackers = info.trackers();
        facts.name = QString::fromUtf8(info.name());
        facts.totalSize = info.total_size();
        facts.magnetLink = MakeMagnetUri(QByteArray(hash.data(), static_cast<qsizetype>(hash.size())),
                                         facts.name,
                                         trackers.empty() ? QString() : QString::fromUtf8(trackers.front().url));
        return 1;
    } catch (const std::exception&) {
    } catch (...) {
    }
    // Reached only from one of the catches.
    return 0;
}
