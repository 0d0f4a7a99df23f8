// The same file uploaded again after its release was published (a client that sends a file
// twice, an operator who uploads it once more): no second torrent and no second post in the run
// that made it. After a restart a new upload of that name is a new release.
#include "upload_test.h"

namespace {

class DuplicateUploadTest : public UploadTest {};

TEST_F(DuplicateUploadTest, NoSecondTorrentAndNoSecondPostInTheSameRun) {
    const QStringList siteNames = {QStringLiteral("alpha"), QStringLiteral("beta")};
    ProgramSetup setup = WatchingSetup(siteNames);
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("AutoPublishIntervalSeconds=1"),
                                        QStringLiteral("ReadinessPauseSeconds=1")}));
    ASSERT_TRUE(StartWatching());
    const QByteArray bytes(300000, 'd');
    const QString content = CopyTo() + QStringLiteral("/twice");
    Drop(QStringLiteral("twice.bin"), bytes);
    ASSERT_TRUE(Await([&] { return AllPublished({content}, siteNames); }, 60000));
    const QList<PostLogRow> published = home.PostLog();

    // The copy mode left the first upload in the folder; the second replaces it, as an upload
    // under a temporary name that takes the final name when it ends.
    Drop(QStringLiteral("twice.bin"), bytes);
    // The second upload is taken in (the watcher logs it), then everything it could set off has
    // time to happen: the look-up wait of a new item (3 s) and its work.
    ASSERT_TRUE(Await(
        [&] { return home.CountLogged(QStringLiteral("hadtriggered 1:1 twice.bin")) == 2; },
        30000));
    Pause(6000);
    EXPECT_EQ(home.PostLog(), published);
    EXPECT_TRUE(TerminatesCleanly(10000));
    ExpectOneTorrentAndOnePostEach({QStringLiteral("twice.bin.torrent")}, {QStringLiteral("twice.bin")},
                                   {content}, siteNames);
}

}  // namespace
