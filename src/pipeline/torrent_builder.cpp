#include "pipeline/torrent_builder.h"

#include "pipeline/content_files.h"
#include "pipeline/piece_hasher.h"
#include "pipeline/piece_size.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/file_storage.hpp>

#include <exception>
#include <iterator>
#include <vector>

namespace lt = libtorrent;

namespace {

const char* const kCreator = "[QDBTAutoMake]";

// libtorrent takes texts as UTF-8.
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

bool PieceSizeIsValid(int pieceSize) {
    return pieceSize >= 16 * 1024 && pieceSize <= 4 * 1024 * 1024 && (pieceSize & (pieceSize - 1)) == 0;
}

QStringList UsableTrackers(const QStringList& trackers) {
    QStringList usable;
    for (const QString& url : trackers)
        if (!url.trimmed().isEmpty()) usable.append(url);
    return usable;
}

// add_tracker sorts trackers by tier and may reorder them, and both keys sit outside "info", so
// they are written here in list order, one tier per tracker.
void WriteTrackers(lt::entry& torrent, const QStringList& trackers) {
    if (trackers.isEmpty()) return;
    torrent["announce"] = Utf8(trackers.first());
    if (trackers.size() < 2) return;
    lt::entry::list_type tiers;
    for (const QString& url : trackers) tiers.emplace_back(lt::entry::list_type{lt::entry(Utf8(url))});
    torrent["announce-list"] = tiers;
}

// The library part: file storage in our order, the hashes we made, the fixed fields. Any error of
// the library is an exception here and becomes the failure text.
int Generate(const TorrentBuildParams& params, const std::vector<ContentFile>& files,
             const QByteArray& hashes, TorrentBuildResult& out) {
    try {
        lt::file_storage storage;  // must outlive the create_torrent that refers to it
        for (const ContentFile& file : files) storage.add_file(file.torrentPath, file.size);
        lt::create_torrent creator(storage, out.pieceSize, lt::create_torrent::v1_only);
        if (creator.num_pieces() * 20 != hashes.size()) {
            out.error = QStringLiteral("piece count mismatch");
            return -1;
        }
        for (const DhtNode& node : params.nodes)
            if (!node.host.isEmpty()) creator.add_node({node.host.toStdString(), node.port});
        creator.set_comment(Utf8(params.comment).c_str());
        for (int i = 0; i < creator.num_pieces(); ++i)
            creator.set_hash(lt::piece_index_t(i), lt::sha1_hash(hashes.constData() + i * 20));
        creator.set_creator(kCreator);
        creator.set_priv(params.privateTorrent);
        lt::entry torrent = creator.generate();
        WriteTrackers(torrent, UsableTrackers(params.trackers));
        std::vector<char> bytes;
        lt::bencode(std::back_inserter(bytes), torrent);
        out.torrent = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return 1;
    } catch (const std::exception& e) {
        out.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        out.error = QStringLiteral("torrent library error");
    }
    return -1;
}

}  // namespace

TorrentBuildResult BuildTorrent(const TorrentBuildParams& params) {
    TorrentBuildResult out;
    std::vector<ContentFile> files;
    if (!ListContentFiles(params.contentPath, files, out.error)) {
        out.result = -1;
        return out;
    }
    if (files.empty()) return out;
    for (const ContentFile& file : files) out.totalSize += file.size;
    out.fileCount = static_cast<int>(files.size());
    if (out.totalSize == 0) {
        // A torrent needs at least one piece; clients refuse one of empty files only.
        out.error = QStringLiteral("%1: only empty files").arg(params.contentPath);
        out.result = -1;
        return out;
    }
    out.pieceSize = PieceSizeFor(out.totalSize);
    if (!PieceSizeIsValid(out.pieceSize)) {
        out.error = QStringLiteral("invalid piece size %1").arg(out.pieceSize);
        out.result = -1;
        return out;
    }
    QByteArray hashes;
    if (!HashPieces(files, out.pieceSize, hashes, out.error, params.hashThreads, params.stop, params.progress) ||
        !ContentUnchanged(files, out.error)) {
        out.result = -1;
        return out;
    }
    out.result = Generate(params, files, hashes, out);
    if (out.result != 1) out.torrent.clear();
    return out;
}
