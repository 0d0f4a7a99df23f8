// The program killed outright (SIGKILL, a power cut) while two releases are being published to
// several sites: what it stored before must survive whole, every site has its row (at 0 where it
// was not reached or was in flight), and a restart finishes the work left at 0.
#include "program_test.h"

#include <atomic>

namespace {

class KillDuringPublishingTest : public ProgramTest {
protected:
    std::atomic<bool> recovered{false};  // the sites answer again
};

TEST_F(KillDuringPublishingTest, StoredRowsSurviveAndTheRetryPassPublishesTheRest) {
    const QString alpha = Release(QStringLiteral("Alpha.Release"));
    const QString beta = Release(QStringLiteral("Beta.Release"));

    // First run: "good" takes every post, "down" refuses every request (the row is stored as 0)
    // and "hung" never answers, so both releases are caught in the middle of their sites.
    server.SetHandler([this](const TestRequest& request) {
        if (recovered || request.target.startsWith("/good/")) return TestResponse::With(200, "ok");
        if (request.target.startsWith("/down/")) return TestResponse::With(500, "down");
        return TestResponse::Of(TestResponse::Kind::Stall);
    });
    ASSERT_TRUE(home.Prepare(
        ProgramSetup::ForSites({SiteRecord("good"), SiteRecord("down"), SiteRecord("hung")})));
    home.WriteSettings({QStringLiteral("SitePort=%1").arg(server.Port()),
                        QStringLiteral("AutoPublishIntervalSeconds=1")});
    program.Start();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_EQ(program.HandOff(alpha), 0);
    ASSERT_EQ(program.HandOff(beta), 0);

    const auto hungRequests = [&] {
        int count = 0;
        for (const TestRequest& request : server.Requests())
            count += request.target.startsWith("/hung/") ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Published(alpha, "good") == "1" && Published(beta, "good") == "1" &&
                   Published(alpha, "down") == "0" && Published(beta, "down") == "0" &&
                   hungRequests() > 0;
        },
        60000));
    const QList<PostLogRow> beforeKill = home.PostLog();
    ASSERT_EQ(beforeKill.size(), 6);  // two releases on three sites, rows written before the posts
    EXPECT_EQ(Published(alpha, "hung"), "0");
    EXPECT_EQ(Published(beta, "hung"), "0");
    program.Kill();

    EXPECT_EQ(home.IntegrityCheck(), "ok");
    EXPECT_EQ(home.PostLog(), beforeKill);

    // Second run, the sites answering again: the retry pass publishes the rows left at 0 and
    // leaves the published ones as they were.
    recovered = true;
    program.Start();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Published(alpha, "down") == "1" && Published(beta, "down") == "1" &&
                   Published(alpha, "hung") == "1" && Published(beta, "hung") == "1";
        },
        60000))
        << Published(alpha, "down").toStdString() << " " << Published(beta, "down").toStdString()
        << " " << Published(alpha, "hung").toStdString() << " " << Published(beta, "hung").toStdString();
    for (const PostLogRow& before : beforeKill) {
        const auto after = home.PostLogRowOf(before.contentPath, before.site);
        ASSERT_TRUE(after.has_value());
        if (before.published == "1") {
            EXPECT_EQ(*after, before);
        } else {
            PostLogRow expected = before;
            expected.published = QStringLiteral("1");
            EXPECT_EQ(*after, expected);
        }
    }
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_EQ(home.IntegrityCheck(), "ok");
}

}  // namespace
