// A watched folder removed and made again while the program runs (an operator who clears an
// upload folder by deleting it, a mount that comes back): the watcher finds the folder again (it
// looks every 10 s) and an upload dropped into it afterwards is published like any other.
#include "upload_test.h"

namespace {

struct RecreateCase {
    const char* name;
    // Whether the upload waits until the program watches the new folder; otherwise it lands at
    // once, before the watcher's next look.
    bool afterTheWatch;
};

void PrintTo(const RecreateCase& c, std::ostream* out) { *out << c.name; }

class FolderRecreatedTest : public UploadTest, public ::testing::WithParamInterface<RecreateCase> {};

TEST_P(FolderRecreatedTest, AnUploadIntoTheNewFolderIsPublished) {
    const QStringList siteNames = {QStringLiteral("alpha")};
    ProgramSetup setup = WatchingSetup(siteNames);
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("ReadinessPauseSeconds=1")}));
    ASSERT_TRUE(StartWatching());
    const QString before = CopyTo() + QStringLiteral("/before");
    const QString after = CopyTo() + QStringLiteral("/after");
    Drop(QStringLiteral("before.bin"), QByteArray(50000, 'b'));
    ASSERT_TRUE(Await([&] { return AllPublished({before}, siteNames); }, 60000));

    ASSERT_TRUE(QDir(Watched()).removeRecursively());
    ASSERT_TRUE(Await([&] { return home.Logged(QStringLiteral("WatchFolder:missing:") + Watched()); }, 30000));
    ASSERT_TRUE(QDir().mkpath(Watched()));
    if (GetParam().afterTheWatch) {
        ASSERT_TRUE(Await([&] { return WatchesFolder(program.Pid(), Watched()); }, 30000));
    }
    Drop(QStringLiteral("after.bin"), QByteArray(60000, 'a'));

    // Up to one look of the watcher (10 s), the item's look-up wait (3 s) and its work.
    EXPECT_TRUE(Await([&] { return AllPublished({before, after}, siteNames); }, 40000))
        << "watched again: " << home.Logged(QStringLiteral("WatchFolder:watched again:") + Watched());
    EXPECT_TRUE(TerminatesCleanly(10000));
    ExpectOneTorrentAndOnePostEach({QStringLiteral("before.bin.torrent"), QStringLiteral("after.bin.torrent")},
                                   {QStringLiteral("before.bin"), QStringLiteral("after.bin")},
                                   {before, after}, siteNames);
}

INSTANTIATE_TEST_SUITE_P(Upload, FolderRecreatedTest,
                         ::testing::Values(RecreateCase{"OnceWatchedAgain", true},
                                           RecreateCase{"RightAfterTheFolderIsBack", false}),
                         [](const ::testing::TestParamInfo<RecreateCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
