/*
 * Checks that the status endpoint gathers the host's folder health and queue, the newest releases
 * from the post log and free space for the configured directories into one JSON reply. Each test
 * seeds host state, the globalset table and post-log rows, logs a client in, then reads the fields
 * back. The second test feeds in enough rows to force the releases to be gathered over more than
 * one read.
 */
#include "console_fixture.h"

#include "data/database.h"
#include "data/table_names.h"

#include <QDir>

TEST_F(ConsoleTest, StatusJoinsTheProgramsFactsTheLatestReleasesAndFreeSpace) {
    // One folder for each health value, so each maps to its own lower-case string and only the
    // error row carries a detail.
    host_.SetFolders({{"/up/movies", FolderHealth::kWatched, ""},
                      {"/up/gone", FolderHealth::kMissing, ""},
                      {"/up/locked", FolderHealth::kError, "Permission denied"}});
    const QDateTime started(QDate(2026, 12, 15), QTime(8, 30, 0), Qt::UTC);
    // The second entry uses -1 and an invalid time, which the reply must turn into JSON nulls
    // rather than numbers or empty strings.
    host_.SetQueue({{"/up/movies/a", "hashing", 42, started}, {"/up/movies/b", "queued", -1, {}}});
    const QString torrents = sandbox_.File(QStringLiteral("torrents"));
    QDir().mkpath(torrents);
    // The two path settings become the two disks checked at the end; the torrents folder is
    // created first so that its disk reports as available.
    ASSERT_EQ(SaveRecord({{"种子自动存放目录", torrents}, {"BT文件存放目录", sandbox_.Path()}},
                         kGlobalsetTable, nullptr, 0),
              1);
    AddPostLogRow("/t/old.torrent", "/c/old", "1", "3", "a.example", "2026-12-01 10:00:00.000");
    // Two rows for the same content path, from different sites, must fold into one release. Its
    // newest time (12-02) puts it ahead of /c/old (12-01).
    AddPostLogRow("/t/new.torrent", "/c/new", "0", "5", "a.example", "2026-12-02 10:00:00.000");
    AddPostLogRow("/t/new.torrent", "/c/new", "-1", "7", "b.example", "2026-12-02 10:00:01.000");

    auto client = LoggedIn();
    const Reply reply = client->Get(QStringLiteral("/api/v1/status"));
    ASSERT_EQ(reply.status, 200);
    const QJsonObject status = reply.Json();
    EXPECT_EQ(status.value("version").toString(), QStringLiteral("2026.12.15.1"));
    // 3725 seconds is 1 h 2 min 5 s; neither this value nor the version is set in this test.
    EXPECT_EQ(status.value("uptimeSeconds").toInt(), 3725);
    EXPECT_EQ(status.value("monitoring"), true);

    const QJsonArray folders = status.value("folders").toArray();
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders.at(1).toObject().value("health").toString(), QStringLiteral("missing"));
    EXPECT_EQ(folders.at(2).toObject().value("health").toString(), QStringLiteral("error"));
    EXPECT_EQ(folders.at(2).toObject().value("detail").toString(),
              QStringLiteral("Permission denied"));

    const QJsonArray queue = status.value("queue").toArray();
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue.at(0).toObject().value("hashingPercent").toInt(), 42);
    // UTC times are written with milliseconds and a Z suffix.
    EXPECT_EQ(queue.at(0).toObject().value("started").toString(),
              QStringLiteral("2026-12-15T08:30:00.000Z"));
    EXPECT_TRUE(queue.at(1).toObject().value("hashingPercent").isNull());
    EXPECT_TRUE(queue.at(1).toObject().value("started").isNull());

    // Newest release first, each with its sites.
    const QJsonArray releases = status.value("releases").toArray();
    ASSERT_EQ(releases.size(), 2);
    const QJsonObject newest = releases.at(0).toObject();
    EXPECT_EQ(newest.value("contentPath").toString(), QStringLiteral("/c/new"));
    const QJsonArray sites = newest.value("sites").toArray();
    ASSERT_EQ(sites.size(), 2);
    QStringList results;
    for (const QJsonValue site : sites)
        results.append(site.toObject().value("site").toString() + "=" +
                       site.toObject().value("published").toString());
    // Sorted because only the set of sites is checked, not their order within a release.
    results.sort();
    EXPECT_EQ(results, (QStringList{"a.example=0", "b.example=-1"}));
    EXPECT_EQ(releases.at(1).toObject().value("sites").toArray().size(), 1);

    const QJsonArray disks = status.value("disks").toArray();
    ASSERT_EQ(disks.size(), 2);
    EXPECT_EQ(disks.at(0).toObject().value("role").toString(), QStringLiteral("torrent"));
    EXPECT_EQ(disks.at(0).toObject().value("available"), true);
    EXPECT_GT(disks.at(0).toObject().value("freeBytes").toDouble(), 0);
    EXPECT_EQ(disks.at(1).toObject().value("role").toString(), QStringLiteral("copyTo"));
}

TEST_F(ConsoleTest, StatusListsTheHundredNewestReleasesWhateverTheirSiteCount) {
    // More rows than one read takes (1,000), so the releases are gathered over two reads.
    for (int release = 0; release < 110; ++release) {
        // 110 releases times 12 sites gives 1,320 rows. Because 1,000 is not a multiple of 12, a
        // read boundary falls inside one release, so a release cut in two would fail the 12-site
        // check below.
        for (int site = 0; site < 12; ++site)
            AddPostLogRow(QStringLiteral("/t/%1.torrent").arg(release),
                          QStringLiteral("/c/%1").arg(release), "1", "0",
                          QStringLiteral("s%1.example").arg(site));
    }
    auto client = LoggedIn();
    const QJsonArray releases =
        client->Get(QStringLiteral("/api/v1/status")).Json().value("releases").toArray();
    ASSERT_EQ(releases.size(), 100);
    EXPECT_EQ(releases.first().toObject().value("contentPath").toString(),
              QStringLiteral("/c/109"));
    // Newest first from /c/109 down to /c/10 is exactly 100 releases, so /c/0 to /c/9 are dropped.
    EXPECT_EQ(releases.last().toObject().value("contentPath").toString(), QStringLiteral("/c/10"));
    for (const QJsonValue release : releases)
        EXPECT_EQ(release.toObject().value("sites").toArray().size(), 12);
}
