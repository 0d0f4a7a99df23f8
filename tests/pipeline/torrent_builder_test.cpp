/*
 * Tests BuildTorrent, which reads a file or folder and returns bencoded torrent bytes, a result of
 * 1, 0 or -1, and an error text. The tests parse the output with ParseBencode and compare the info
 * dictionary, its raw bytes and its piece hashes against PiecesOf over the expected content.
 * Hidden entries, links and special files are left out, and files are ordered by path bytes. An
 * external reader, when one is installed, checks the info hash.
 */
#include "pipeline/torrent_builder.h"

#include "common/bencode_reader.h"
#include "common/sandbox.h"
#include "torrent_test_data.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<QByteArray> KeysOf(const BValue& dict) { return dict.dict.keys(); }

// An album whose files were created out of order, with hidden entries that must stay out.
class AlbumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Files are written out of path order, so an order taken from creation or directory
        // listing would show.
        box.Write(QStringLiteral("Album/sub/z.bin"), Pattern(400000, 1));
        box.Write(QStringLiteral("Album/b.bin"), Pattern(700000, 2));
        box.Write(QStringLiteral("Album/empty.txt"), QByteArray());
        box.Write(QStringLiteral("Album/a.bin"), Pattern(123457, 3));
        box.Write(QStringLiteral("Album/.hidden/x.bin"), Pattern(1000, 4));
        box.Write(QStringLiteral("Album/sub/.dotfile"), Pattern(1000, 5));
        // The byte order of the paths: "a.bin" < "b.bin" < "empty.txt" < "sub/z.bin".
        content = Pattern(123457, 3) + Pattern(700000, 2) + Pattern(400000, 1);
    }

    // Fills in the album path, expects result 1 (printing the error otherwise) and parses the
    // bytes.
    BValue Build(TorrentBuildParams params) {
        params.contentPath = box.File(QStringLiteral("Album"));
        const TorrentBuildResult built = BuildTorrent(params);
        EXPECT_EQ(built.result, 1) << built.error.toStdString();
        return ParseBencode(built.torrent);
    }

    Sandbox box;
    // The visible non-empty files in path order: 123457 + 700000 + 400000 = 1223457 bytes. That
    // makes five pieces of 262144 bytes, with the last one 174881 bytes long.
    QByteArray content;
};

TEST_F(AlbumTest, WritesAPureV1TorrentOfTheSortedVisibleFiles) {
    TorrentBuildParams params;
    params.comment = QStringLiteral("简介：Album 🎵");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const BValue torrent = Build(params);
    ASSERT_EQ(torrent.kind, BValue::Dict);

    // No tracker is given, so there is no announce key.
    EXPECT_EQ(KeysOf(torrent), (QList<QByteArray>{"comment", "created by", "creation date", "info"}));
    EXPECT_EQ(torrent["created by"].string, QByteArray("[QDBTAutoMake]"));
    // Real UTF-8, also for a character outside the basic plane.
    EXPECT_EQ(torrent["comment"].string, params.comment.toUtf8());
    // creation date is in seconds since the epoch and must fall between the two clock reads.
    EXPECT_GE(torrent["creation date"].integer, before);
    EXPECT_LE(torrent["creation date"].integer, QDateTime::currentSecsSinceEpoch());

    const BValue& info = torrent["info"];
    EXPECT_EQ(KeysOf(info), (QList<QByteArray>{"files", "name", "piece length", "pieces"}));
    EXPECT_EQ(info["name"].string, QByteArray("Album"));
    EXPECT_EQ(info["piece length"].integer, 262144);
    // Piece hashes run across file boundaries over the joined content.
    EXPECT_EQ(info["pieces"].string, PiecesOf(content, 262144));

    // The empty file stays in the list with length 0 but adds no bytes to the pieces; a nested
    // file's path is split into its parts.
    const QList<QList<QByteArray>> paths = {{"a.bin"}, {"b.bin"}, {"empty.txt"}, {"sub", "z.bin"}};
    const QList<qint64> lengths = {123457, 700000, 0, 400000};
    ASSERT_EQ(info["files"].list.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        const BValue& file = info["files"].list[i];
        EXPECT_EQ(KeysOf(file), (QList<QByteArray>{"length", "path"})) << "file " << i;
        EXPECT_EQ(file["length"].integer, lengths[i]) << "file " << i;
        QList<QByteArray> parts;
        for (const BValue& part : file["path"].list) parts.append(part.string);
        EXPECT_EQ(parts, paths[i]) << "file " << i;
    }
}

TEST_F(AlbumTest, TrackersNodesAndPrivateFlagAsAsked) {
    const QStringList three = {QStringLiteral("http://c/announce"), QStringLiteral("udp://a:80"),
                               QStringLiteral("http://b/announce")};
    const QList<DhtNode> nodes = {{"router.example", 6881}, {"10.0.0.1", 1}};
    const struct {
        const char* label;
        QStringList trackers;
        QList<DhtNode> nodes;
        bool privateTorrent;
    } rows[] = {
        {"nothing", {}, {}, false},
        // What an empty settings field splits into: one empty item, which is no tracker or node.
        {"empty items", {QString()}, {{QByteArray(), 0}}, false},
        {"one tracker", {three[0]}, {}, false},
        {"three trackers", three, {}, false},
        {"nodes", {}, nodes, false},
        {"private", {three[0]}, {}, true},
    };
    for (const auto& row : rows) {
        TorrentBuildParams params;
        params.trackers = row.trackers;
        params.nodes = row.nodes;
        params.privateTorrent = row.privateTorrent;
        const BValue torrent = Build(params);
        SCOPED_TRACE(row.label);

        // Only a non-empty first tracker yields announce.
        const bool anyTracker = !row.trackers.value(0).isEmpty();
        EXPECT_EQ(torrent.Has("announce"), anyTracker);
        if (anyTracker) { EXPECT_EQ(torrent["announce"].string, row.trackers[0].toUtf8()); }
        // announce-list appears only with two or more trackers: one single-URL tier each, in the
        // given order and not sorted.
        EXPECT_EQ(torrent.Has("announce-list"), row.trackers.size() > 1);
        if (row.trackers.size() > 1) {
            const QList<BValue>& tiers = torrent["announce-list"].list;
            ASSERT_EQ(tiers.size(), row.trackers.size());
            for (int i = 0; i < tiers.size(); ++i) {
                ASSERT_EQ(tiers[i].list.size(), 1);
                EXPECT_EQ(tiers[i].list[0].string, row.trackers[i].toUtf8());
            }
        }
        // nodes holds [host, port] pairs and appears only when the first node has a host.
        EXPECT_EQ(torrent.Has("nodes"), !row.nodes.value(0).host.isEmpty());
        for (int i = 0; i < row.nodes.size() && torrent.Has("nodes"); ++i) {
            const BValue& node = torrent["nodes"].list.value(i);
            ASSERT_EQ(node.list.size(), 2);
            EXPECT_EQ(node.list[0].string, row.nodes[i].host);
            EXPECT_EQ(node.list[1].integer, row.nodes[i].port);
        }
        EXPECT_EQ(torrent["info"].Has("private"), row.privateTorrent);
        if (row.privateTorrent) { EXPECT_EQ(torrent["info"]["private"].integer, 1); }
        EXPECT_FALSE(torrent.Has("url-list"));
        // Trackers, nodes and the private flag leave the pieces unchanged.
        EXPECT_EQ(torrent["info"]["pieces"].string, PiecesOf(content, 262144));
    }
}

TEST_F(AlbumTest, SameContentGivesTheSameInfoWhateverTheCreationOrder) {
    // A second sandbox holding the same files, created in another order.
    Sandbox other;
    other.Write(QStringLiteral("Album/a.bin"), Pattern(123457, 3));
    other.Write(QStringLiteral("Album/sub/z.bin"), Pattern(400000, 1));
    other.Write(QStringLiteral("Album/empty.txt"), QByteArray());
    other.Write(QStringLiteral("Album/b.bin"), Pattern(700000, 2));
    TorrentBuildParams params;
    params.contentPath = other.File(QStringLiteral("Album"));
    const TorrentBuildResult built = BuildTorrent(params);
    ASSERT_EQ(built.result, 1);
    // The info bytes, and so the info hash, depend only on names and content, not on creation
    // order or where the folder lies.
    EXPECT_EQ(ParseBencode(built.torrent)["info"].raw, Build(TorrentBuildParams{})["info"].raw);
}

TEST_F(AlbumTest, LeavesOutLinksAndSpecialFilesWithoutFollowingThem) {
    const QString outside = box.Write(QStringLiteral("secret.txt"), QByteArray("outside"));
    // A link to a file outside the album, a link to the parent that would loop if followed, and a
    // pipe that would block a reader.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(box.File(QStringLiteral("Album/link.txt"))).constData()), 0);
    ASSERT_EQ(::symlink("..", QFile::encodeName(box.File(QStringLiteral("Album/loop"))).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(box.File(QStringLiteral("Album/pipe"))).constData(), 0600), 0);
    const BValue info = Build(TorrentBuildParams{})["info"];
    // Only the four regular files remain, and the pieces are unchanged.
    EXPECT_EQ(info["files"].list.size(), 4);
    EXPECT_EQ(info["pieces"].string, PiecesOf(content, 262144));
}

TEST(BuildTorrent, AFileGivesASingleFileTorrentAndAFolderAlwaysAMultiFileOne) {
    Sandbox box;
    // 300001 bytes gives two pieces, of 262144 and 37857 bytes.
    const QByteArray data = Pattern(300001, 9);
    box.Write(QStringLiteral("Film.mkv"), data);
    box.Write(QStringLiteral("Folder/only.mkv"), data);

    TorrentBuildParams params;
    params.contentPath = box.File(QStringLiteral("Film.mkv"));
    BValue info = ParseBencode(BuildTorrent(params).torrent)["info"];
    // A file gives a length key and no files list.
    EXPECT_EQ(KeysOf(info), (QList<QByteArray>{"length", "name", "piece length", "pieces"}));
    EXPECT_EQ(info["name"].string, QByteArray("Film.mkv"));
    EXPECT_EQ(info["length"].integer, data.size());
    EXPECT_EQ(info["pieces"].string, PiecesOf(data, 262144));

    params.contentPath = box.File(QStringLiteral("Folder/"));  // a trailing separator is ignored
    info = ParseBencode(BuildTorrent(params).torrent)["info"];
    EXPECT_EQ(info["name"].string, QByteArray("Folder"));
    // Even a folder holding one file gives a files list.
    ASSERT_EQ(info["files"].list.size(), 1);
    EXPECT_EQ(info["files"].list[0]["path"].list.value(0).string, QByteArray("only.mkv"));
}

TEST(BuildTorrent, EndsWithoutATorrentOnContentItCannotDescribe) {
    Sandbox box;
    box.Write(QStringLiteral(".Hidden/a.bin"), Pattern(1000, 1));
    box.Write(QStringLiteral("Dots/.a/b.bin"), Pattern(1000, 1));
    box.Write(QStringLiteral("Empties/a.txt"), QByteArray());
    box.Write(QStringLiteral("BadName/ok.bin"), Pattern(1000, 1));
    // The name ends in bytes that are not valid UTF-8, so it is created through POSIX calls.
    const QByteArray badName = QFile::encodeName(box.File(QStringLiteral("BadName/"))) + "\xff\xfe.bin";
    const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    // The sandbox removes files through decoded names, which cannot reach this one.
    const auto removeBad = qScopeGuard([&] { ::unlink(badName.constData()); });
    const struct {
        const char* path;
        int result;
    } rows[] = {
        {".Hidden", 0},   // the content itself is hidden: quietly nothing
        {"Dots", 0},      // everything in it is hidden
        {"Missing", -1},
        {"Empties", -1},  // no piece to hash
        {"BadName", -1},  // a name that is not UTF-8 cannot go into the torrent
    };
    // Every case yields no torrent bytes; an error text comes only with -1.
    for (const auto& row : rows) {
        TorrentBuildParams params;
        params.contentPath = box.File(QString::fromLatin1(row.path));
        const TorrentBuildResult built = BuildTorrent(params);
        EXPECT_EQ(built.result, row.result) << row.path;
        EXPECT_TRUE(built.torrent.isEmpty()) << row.path;
        EXPECT_EQ(built.error.isEmpty(), row.result == 0) << row.path;
    }
}

// A reader from another project, when the machine has it.
TEST_F(AlbumTest, TransmissionShowAcceptsTheTorrent) {
    // Skipped when the external reader is not on the PATH.
    const QString show = QStandardPaths::findExecutable(QStringLiteral("transmission-show"));
    if (show.isEmpty()) GTEST_SKIP() << "transmission-show is not installed";
    TorrentBuildParams params;
    params.contentPath = box.File(QStringLiteral("Album"));
    params.trackers = QStringList{QStringLiteral("http://tracker.example/announce")};
    params.privateTorrent = true;
    const TorrentBuildResult built = BuildTorrent(params);
    ASSERT_EQ(built.result, 1);
    const QString path = box.Write(QStringLiteral("Album.torrent"), built.torrent);

    QProcess process;
    process.start(show, {path});
    // The reader gets up to 30 seconds.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    // The info hash is the SHA-1 of the raw info bytes, and the reader must print it.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(ParseBencode(built.torrent)["info"].raw, QCryptographicHash::Sha1).toHex());
    EXPECT_TRUE(out.contains(hash)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Private torrent"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Album/sub/z.bin"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("http://tracker.example/announce"))) << out.toStdString();
}

}  // namespace
