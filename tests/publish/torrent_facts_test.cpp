/*
 * Tests the two helpers that give a torrent's facts: MakeMagnetUri against fixed links for one
 * hash, and LoadTorrentFacts against a torrent built from real files and against inputs that are
 * not torrents.
 */
#include "publish/torrent_facts.h"

#include "common/bencode_reader.h"
#include "common/sandbox.h"
#include "pipeline/torrent_builder.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Vectors made with another tool: Python's base64.b32encode and a byte-wise percent-escaper.
TEST(MakeMagnetUri, MatchesIndependentlyComputedLinks) {
    // Twenty bytes, 0x10 to 0x23, the length of a SHA-1 info hash; every row uses it, so the rows
    // differ only in name and tracker.
    QByteArray hash;
    for (int i = 0x10; i < 0x24; ++i) hash.append(static_cast<char>(i));
    const QString xt = QStringLiteral("magnet:?xt=urn:btih:CAIREEYUCULBOGAZDINRYHI6D4QCCIRD");
    // An empty name drops dn and an empty tracker drops tr; escapes use lowercase hex, a space
    // becomes %20 and + becomes %2b, and -_.!~*() stay while ' is escaped.
    const struct {
        QString name, tracker, link;
    } rows[] = {
        {QStringLiteral("Film"), QStringLiteral("http://tr.example.org:8080/announce?k=1&x=a b"),
         xt + QStringLiteral("&dn=Film&tr=http%3a%2f%2ftr.example.org%3a8080%2fannounce%3fk%3d1%26x%3da%20b")},
        {QStringLiteral("Film"), QString(), xt + QStringLiteral("&dn=Film")},
        {QString(), QStringLiteral("udp://t/a"), xt + QStringLiteral("&tr=udp%3a%2f%2ft%2fa")},
        {QStringLiteral("电影 1+1"), QString(), xt + QStringLiteral("&dn=%e7%94%b5%e5%bd%b1%201%2b1")},
        {QStringLiteral("a-_.!~*()'z"), QString(), xt + QStringLiteral("&dn=a-_.!~*()%27z")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MakeMagnetUri(hash, row.name, row.tracker), row.link) << row.name.toStdString();
}

// Two files of 300000 and 5000 bytes, so totalSize must add them to 305000; the name is the
// folder's, and the magnet link names only the first of the two trackers.
TEST(LoadTorrentFacts, ReadsNameSizeAndMagnetOfAWrittenTorrent) {
    Sandbox box;
    box.Write(QStringLiteral("Film/a.bin"), QByteArray(300000, 'a'));
    box.Write(QStringLiteral("Film/b.bin"), QByteArray(5000, 'b'));
    TorrentBuildParams params;
    params.contentPath = box.File(QStringLiteral("Film"));
    params.trackers = QStringList{QStringLiteral("http://one/announce"), QStringLiteral("http://two/announce")};
    const TorrentBuildResult built = BuildTorrent(params);
    ASSERT_EQ(built.result, 1) << built.error.toStdString();
    const QString path = box.Write(QStringLiteral("Film.torrent"), built.torrent);

    TorrentFacts facts;
    ASSERT_EQ(LoadTorrentFacts(path, facts), 1);
    EXPECT_EQ(facts.name, QStringLiteral("Film"));
    EXPECT_EQ(facts.totalSize, 305000);
    // The expected hash is SHA-1 over the info dictionary's raw bytes as stored in the file.
    const QByteArray infoHash =
        QCryptographicHash::hash(ParseBencode(built.torrent)["info"].raw, QCryptographicHash::Sha1);
    EXPECT_EQ(facts.magnetLink, MakeMagnetUri(infoHash, QStringLiteral("Film"), QStringLiteral("http://one/announce")));
}

// Each input must give 0: bytes that are not bencode, an empty file, a dictionary without info,
// and a path that does not exist.
TEST(LoadTorrentFacts, RefusesWhatIsNotATorrent) {
    Sandbox box;
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"garbage.torrent", QByteArray("not bencode at all")},
        {"empty.torrent", QByteArray()},
        {"noinfo.torrent", QByteArray("d8:announce3:urle")},
    };
    for (const auto& row : rows) {
        TorrentFacts facts;
        EXPECT_EQ(LoadTorrentFacts(box.Write(QString::fromLatin1(row.name), row.bytes), facts), 0) << row.name;
    }
    TorrentFacts facts;
    EXPECT_EQ(LoadTorrentFacts(box.File(QStringLiteral("missing.torrent")), facts), 0);
}

}  // namespace
