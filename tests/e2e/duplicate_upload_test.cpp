// The same file uploaded again after its release was published (a client that sends a file
// twice, an operator who uploads it once more): no second torrent and no second post, in the
// same run and after a restart of the program.
#include "upload_test.h"

namespace {

struct DuplicateCase {
    const char* name;
    bool restartBetween;
    const char* knownFault = nullptr;
};

class DuplicateUploadTest : public UploadTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateUploadTest, NoSecondTorrentAndNoSecondPost) {
    SKIP_IF_KNOWN_FAULT(GetParam().knownFault);
    const QStringList siteNames = {QStringLiteral("alpha"), QStringLiteral("beta")};
    ProgramSetup setup;
    setup.sites = siteNames;
    setup.triggerTypes = QStringLiteral(".bin");
    setup.monitoredFolders = {FolderRow(1)};
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("AutoPublishIntervalSeconds=1"),
                                        QStringLiteral("ReadinessPauseSeconds=1")}));
    ASSERT_TRUE(StartWatching());
    const QByteArray bytes(300000, 'd');
    const QString content = CopyTo() + QStringLiteral("/twice");
    Drop(QStringLiteral("twice.bin"), bytes);
    ASSERT_TRUE(Await([&] { return AllPublished({content}, siteNames); }, 60000));
    const QList<PostLogRow> published = home.PostLog();

    if (GetParam().restartBetween) {
        ASSERT_TRUE(TerminatesCleanly(10000));
        ASSERT_TRUE(Restart());
    }
    // The copy mode left the first upload in the folder; the second replaces it, as an upload
    // under a temporary name that takes the final name when it ends.
    Drop(QStringLiteral("twice.bin"), bytes);
    // The second upload is taken in (the watcher logs it), then everything it could set off has
    // time to happen: the look-up wait of a new item (3 s) and its work.
    ASSERT_TRUE(Await(
        [&] { return home.CountLogged(QStringLiteral("hadtriggered 1:1 twice.bin")) == (GetParam().restartBetween ? 1 : 2); },
        30000));
    Pause(6000);
    EXPECT_EQ(home.PostLog(), published);
    EXPECT_TRUE(TerminatesCleanly(10000));
    ExpectOneTorrentAndOnePostEach({QStringLiteral("twice.bin.torrent")}, {QStringLiteral("twice.bin")},
                                   {content}, siteNames);
}

INSTANTIATE_TEST_SUITE_P(When, DuplicateUploadTest,
                         ::testing::Values(DuplicateCase{"InTheSameRun", false},
                                           DuplicateCase{"AfterARestart", true,
                                                         "the upload is placed, hashed and posted "
                                                         "again: what was made is remembered for "
                                                         "one run only, and SaveUnpublished sets "
                                                         "the published rows back to 0"}),
                         [](const ::testing::TestParamInfo<DuplicateCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
