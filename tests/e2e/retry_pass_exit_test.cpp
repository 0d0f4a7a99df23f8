// The exit command in the middle of an automatic publishing pass: 50 releases of an earlier run
// wait at "0" for a site that answers slowly, or not at all. SIGTERM must end the program within
// 10 s with status 0, and every row must keep its state: published where the site took the post,
// still "0" (for the next run) where it did not.
// Before the tests' own headers: they name a function SiteRecord, which hides the type.
#include "pipeline/torrent_builder.h"

#include "upload_test.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <iostream>

namespace {

constexpr int kRows = 50;

struct SlowSiteCase {
    const char* name;
    int answerDelayMs;  // every request waits this long; 0: the posts never get an answer
};

void PrintTo(const SlowSiteCase& c, std::ostream* out) { *out << c.name; }

class RetryPassExitTest : public UploadTest, public ::testing::WithParamInterface<SlowSiteCase> {
protected:
    // A release folder and its torrent, as an earlier run left them; false when it failed.
    bool MakeRelease(const QString& name, QString& content, QString& torrent) {
        content = box.Write(QStringLiteral("releases/%1/%1.mkv").arg(name), QByteArray(40000, 'p'));
        content = QFileInfo(content).path();
        torrent = home.TorrentFolder() + QLatin1Char('/') + name + QStringLiteral(".torrent");
        TorrentBuildParams params;
        params.contentPath = content;
        params.trackers = {QStringLiteral("http://127.0.0.1:6969/announce")};
        const TorrentBuildResult built = BuildTorrent(params);
        QSaveFile file(torrent);
        return built.result == 1 && file.open(QIODevice::WriteOnly) &&
               file.write(built.torrent) == built.torrent.size() && file.commit();
    }
};

TEST_P(RetryPassExitTest, SigtermEndsThePassQuicklyAndKeepsEveryRow) {
    const SlowSiteCase& c = GetParam();
    ProgramSetup setup;
    setup.sites = {QStringLiteral("slow")};
    QStringList contents;
    QDir().mkpath(home.TorrentFolder());
    for (int i = 0; i < kRows; ++i) {
        QString content;
        QString torrent;
        ASSERT_TRUE(MakeRelease(QStringLiteral("Pending.%1").arg(i, 2, 10, QLatin1Char('0')), content, torrent));
        contents.append(content);
        setup.postLog.append({torrent, content, QStringLiteral("0"), QString(), QStringLiteral("0"),
                              SiteDomain(QStringLiteral("slow"))});
    }
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("AutoPublishIntervalSeconds=1")}));
    if (c.answerDelayMs > 0)
        sites.SetDelay(QStringLiteral("slow"), c.answerDelayMs);
    else
        sites.HoldPosts(QStringLiteral("slow"));
    program.Start();
    ASSERT_TRUE(program.WaitUntilReady());

    // The pass is under way: its posts have begun to arrive.
    const int arrivals = c.answerDelayMs > 0 ? 2 : 1;
    ASSERT_TRUE(Await([&] { return sites.PostsArrived(QStringLiteral("slow")) >= arrivals; }, 60000));
    qint64 took = 0;
    EXPECT_TRUE(TerminatesCleanly(10000, &took));
    sites.ReleaseHeld();
    std::cout << "exit " << took << " ms after SIGTERM, " << sites.PostsArrived(QStringLiteral("slow"))
              << " posts had arrived" << std::endl;

    EXPECT_EQ(home.IntegrityCheck(), "ok");
    const QList<PostLogRow> rows = home.PostLog();
    ASSERT_EQ(rows.size(), kRows);
    int published = 0;
    for (const PostLogRow& row : rows) {
        EXPECT_TRUE(row.published == "1" || row.published == "0") << row.published.toStdString();
        published += row.published == "1" ? 1 : 0;
    }
    // A post the site answered before the stop is published; one it never answered is not.
    EXPECT_LE(published, sites.PostsArrived(QStringLiteral("slow")));
    EXPECT_LT(published, kRows);
    if (c.answerDelayMs == 0) {
        EXPECT_EQ(published, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sites, RetryPassExitTest,
                         ::testing::Values(SlowSiteCase{"AnswersAfterSeconds", 1500},
                                           SlowSiteCase{"NeverAnswers", 0}),
                         [](const ::testing::TestParamInfo<SlowSiteCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
