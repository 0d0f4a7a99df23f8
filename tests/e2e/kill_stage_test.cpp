// The program killed outright (SIGKILL, a power cut) in the middle of each stage of an upload's
// work: while the release is placed, while its torrent is hashed, while it is posted. The work
// queue keeps the item at the stage it had reached; after a restart it ends with one torrent and
// one post per site, and the queue is empty.
#include "upload_test.h"

#include <QFile>
#include <QFileInfo>

#include <iostream>

namespace {

struct KillCase {
    const char* name;
    int copyMode;
    qint64 bytes;
    // What shows that the stage has begun: a magnet.log line, or (empty) a post held at the
    // slow site.
    const char* mark;
    int stage;  // the work queue's stage the kill leaves
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

class KillStageTest : public UploadTest, public ::testing::WithParamInterface<KillCase> {
protected:
    // A file of `bytes` made outside the folder and renamed in; pieces differ from each other.
    QString DropLarge(const QString& name, qint64 bytes) {
        const QString staged = box.Write(QStringLiteral("staging/") + name, QByteArray());
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly)) return {};
        QByteArray block(1 << 20, 'k');
        for (qint64 written = 0; written < bytes; written += block.size()) {
            block.replace(0, 16, QByteArray::number(written).rightJustified(16, '0'));
            file.write(block.constData(), std::min<qint64>(block.size(), bytes - written));
        }
        file.close();
        const QString target = Watched() + QLatin1Char('/') + name;
        return ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0
                   ? target
                   : QString();
    }
};

TEST_P(KillStageTest, TheRestartEndsWithOneTorrentAndOnePostPerSite) {
    const KillCase& c = GetParam();
    const QStringList siteNames = {QStringLiteral("fast"), QStringLiteral("slow")};
    const bool atPosting = QByteArray(c.mark).isEmpty();
    // The slow site keeps the first post without an answer until the program is dead.
    if (atPosting) sites.HoldPosts(QStringLiteral("slow"));
    ProgramSetup setup = WatchingSetup(siteNames, c.copyMode);
    // No retry pass beside the worker (it would take the sites in any order): the worker posts
    // to the fast site, records it, then comes to the slow one.
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("ReadinessPauseSeconds=1")}));
    ASSERT_TRUE(StartWatching());

    ASSERT_FALSE(DropLarge(QStringLiteral("big.bin"), c.bytes).isEmpty());
    const QString content = CopyTo() + QStringLiteral("/big");
    const QString torrent = home.TorrentFolder() + QStringLiteral("/big.bin.torrent");
    // Looked at often: the stage lasts a fraction of a second.
    ASSERT_TRUE(Await(
        [&] {
            return atPosting ? sites.PostsArrived(QStringLiteral("slow")) > 0
                             : home.Logged(QString::fromUtf8(c.mark));
        },
        60000, 2));
    KillNow();

    const QList<WorkQueueRow> queue = home.WorkQueue();
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.first().stage, c.stage) << "the kill missed the stage";
    if (c.stage < 2) {
        EXPECT_FALSE(QFileInfo::exists(torrent));
        EXPECT_TRUE(home.PostLog().isEmpty());
    } else {
        EXPECT_EQ(queue.first().sitesDone, 1);  // the fast site has its post
        EXPECT_EQ(Published(content, QStringLiteral("fast")), "1");
        EXPECT_EQ(Published(content, QStringLiteral("slow")), "0");
    }
    sites.ReleaseHeld();  // answered to nobody

    ASSERT_TRUE(Restart());
    ASSERT_TRUE(Await([&] { return AllPublished({content}, siteNames); }, 120000));
    EXPECT_TRUE(TerminatesCleanly(10000));
    int repeated = 0;
    ExpectOneTorrentAndOnePostEach({QStringLiteral("big.bin.torrent")}, {QStringLiteral("big.bin")},
                                   {content}, siteNames, &repeated);
    // Only the post that never got its answer is made again.
    EXPECT_EQ(repeated, atPosting ? 1 : 0);
    EXPECT_EQ(QFileInfo(content + QStringLiteral("/big.bin")).size(), c.bytes);
    EXPECT_EQ(home.IntegrityCheck(), "ok");
}

// Large enough that each stage lasts long enough to be caught (a few hundred ms here); the
// placement copies, the hashing row moves (a rename) so that the file is hashed at once.
INSTANTIATE_TEST_SUITE_P(
    Stages, KillStageTest,
    ::testing::Values(KillCase{"Placement", 1, 512LL << 20, "copyorwinrar:", 0},
                      KillCase{"Hashing", 2, 512LL << 20, "CreateSeedAndMagnetUri:/", 1},
                      KillCase{"Posting", 1, 64 << 10, "", 2}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
