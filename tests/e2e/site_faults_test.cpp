// Publishing to sites that fail the way real ones do, seen from outside the running program: a
// site that takes the connection and never answers, and one that resets the connection in the
// middle of its answer.
#include "program_test.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A request as it arrived at the server, with its time.
struct Arrival {
    QByteArray target;
    QByteArray body;
    Clock::time_point at;
};

class SiteFaultsTest : public ProgramTest {
protected:
    // Every request is answered by `answer` and noted with its time of arrival.
    void Serve(std::function<TestResponse(const TestRequest&)> answer) {
        server.SetHandler([this, answer](const TestRequest& request) {
            {
                std::lock_guard lock(arrivalsLock);
                arrivals.push_back({request.target, request.body, Clock::now()});
            }
            return answer(request);
        });
    }

    // The arrivals whose target begins with `prefix` (and whose body holds `inBody`).
    std::vector<Arrival> ArrivalsAt(const QByteArray& prefix, const QByteArray& inBody = {}) {
        std::lock_guard lock(arrivalsLock);
        std::vector<Arrival> found;
        for (const Arrival& arrival : arrivals)
            if (arrival.target.startsWith(prefix) && arrival.body.contains(inBody))
                found.push_back(arrival);
        return found;
    }

    std::mutex arrivalsLock;
    std::vector<Arrival> arrivals;
    std::atomic<bool> healthy{false};
    const QString alpha = Release(QStringLiteral("Alpha.Release"));
    const QString beta = Release(QStringLiteral("Beta.Release"));
};

TEST_F(SiteFaultsTest, SiteThatNeverAnswersTimesOutAndReleasesItsLockWhileOthersPublish) {
    constexpr int kStallSeconds = 8;
    Serve([](const TestRequest& request) {
        return request.target.startsWith("/dead/") ? TestResponse::Of(TestResponse::Kind::Stall)
                                                   : TestResponse::With(200, "ok");
    });
    ASSERT_TRUE(home.Prepare(ProgramSetup::ForSites({SiteRecord("live"), SiteRecord("dead")})));
    home.WriteSettings({QStringLiteral("SitePort=%1").arg(server.Port()),
                        QStringLiteral("ConnectTimeout=2"),
                        QStringLiteral("StallTimeout=%1").arg(kStallSeconds)});
    program.Start();
    ASSERT_TRUE(program.WaitUntilReady());

    // Alpha is posted to the live site, then hangs on the dead one.
    ASSERT_EQ(program.HandOff(alpha), 0);
    ASSERT_TRUE(WaitUntil([&] { return !ArrivalsAt("/dead/").empty(); }, 30000));
    const Clock::time_point deadSince = ArrivalsAt("/dead/").front().at;

    // Beta arrives meanwhile and reaches the live site while Alpha's attempt still waits.
    ASSERT_EQ(program.HandOff(beta), 0);
    ASSERT_TRUE(WaitUntil([&] { return !ArrivalsAt("/live/do.php", "Beta.Release").empty(); }, 30000));
    const auto betaLive = ArrivalsAt("/live/do.php", "Beta.Release").front().at - deadSince;
    EXPECT_LT(betaLive, seconds(kStallSeconds) - milliseconds(500))
        << "the live site waited for the dead one";

    // Both attempts on the dead site end within the time-out, one after the other; their rows,
    // written at 0 before the attempts, stay there.
    ASSERT_TRUE(WaitUntil(
        [&] { return home.CountLogged(QStringLiteral("127.0.0.1 catch异常！  lasterror:28")) == 2; },
        60000));
    EXPECT_EQ(Published(alpha, "dead"), "0");
    EXPECT_EQ(Published(beta, "dead"), "0");
    const std::vector<Arrival> dead = ArrivalsAt("/dead/");
    ASSERT_EQ(dead.size(), 2u);  // each attempt stops at its first request, the charset probe
    const auto lockHeld = dead[1].at - dead[0].at;
    EXPECT_GE(lockHeld, seconds(kStallSeconds) - milliseconds(500)) << "attempts on one site overlapped";
    EXPECT_LT(lockHeld, seconds(kStallSeconds + 5)) << "the lock was not released after the time-out";

    EXPECT_EQ(Published(alpha, "live"), "1");
    EXPECT_EQ(Published(beta, "live"), "1");
    EXPECT_EQ(home.CountLogged(QStringLiteral("127.0.0.1 catch异常！  lasterror:28")), 2);
    EXPECT_EQ(program.Terminate(), 0);
}

TEST_F(SiteFaultsTest, ResetInTheMiddleOfAnAnswerLeavesTheRowAtZeroForTheRetryPass) {
    Serve([this](const TestRequest& request) {
        if (request.target.endsWith("/do.php?op=post") && !healthy) {
            TestResponse reset = TestResponse::With(200, QByteArray(4000, 'r'));
            reset.kind = TestResponse::Kind::ResetMidBody;
            return reset;
        }
        return TestResponse::With(200, "ok");
    });
    ASSERT_TRUE(home.Prepare(ProgramSetup::ForSites({SiteRecord("flaky")})));
    home.WriteSettings({QStringLiteral("SitePort=%1").arg(server.Port()),
                        QStringLiteral("AutoPublishIntervalSeconds=2")});
    program.Start();
    ASSERT_TRUE(program.WaitUntilReady());

    ASSERT_EQ(program.HandOff(alpha), 0);
    ASSERT_TRUE(WaitUntil([&] { return home.Logged(QStringLiteral("127.0.0.1 catch异常！  lasterror:")); }, 30000));
    EXPECT_EQ(Published(alpha, "flaky"), "0");

    // The site recovers; a retry pass takes the row that stayed at 0 and publishes it.
    healthy = true;
    ASSERT_TRUE(WaitUntil([&] { return Published(alpha, "flaky") == "1"; }, 30000));
    EXPECT_GE(ArrivalsAt("/flaky/do.php", "Alpha.Release").size(), 2u);
    EXPECT_EQ(home.PostLog().size(), 1);  // the retry updated the row, it added none
    EXPECT_EQ(program.Terminate(), 0);
}

}  // namespace
