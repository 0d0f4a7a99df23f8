/*
 * Drives PostToSite against the loopback test server and judges it by the requests the server
 * records and the lines it logs. The tests cover the probe and login requests of each site type,
 * how a domain splits into host and path prefix, the charset probe made once per domain and run,
 * the encoding of the login form, and the lines and return value 0 of each failure. They also
 * cover stall time-outs and the per-site lock: attempts on one site take turns, while attempts on
 * two sites overlap. The fixture writes a small torrent in SetUp, and Post sends it to the test
 * server unless another port is given.
 */
#include "publish/post_to_site.h"
#include "publish/site_charset.h"
#include "publish_test_support.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using std::chrono::milliseconds;

class PostToSiteTest : public PublishTest {
protected:
    void SetUp() override {
        PublishTest::SetUp();
        // A fresh torrent is written for every test.
        torrent_ = sandbox_.Write(QStringLiteral("Movie.Name.2010.torrent"), SmallTorrent("Movie.Name.2010"));
    }
    int Post(const SiteRecord& site, int port = 0) {
        // A port of 0 stands for the test server's own port.
        return PostToSite(Context(), site, QStringLiteral("Movie"), 7, torrent_, nullptr, port ? port : server_.Port());
    }
    // The first line of the log that starts with `start`, without it; -1 when there is none.
    int LoggedNumber(const QString& start, int occurrence = 0) const {
        for (const QString& line : LogLines())
            if (line.startsWith(start) && occurrence-- == 0) return line.mid(start.size()).toInt();
        return -1;
    }

    // Site locks live for the run: a domain seen by no earlier test still gets its lock created.
    static QString FreshDomain(const QString& segment) {
        static int count = 0;
        return QStringLiteral("127.0.0.1/%1%2").arg(segment).arg(++count);
    }

    QString torrent_;
};

TEST_F(PostToSiteTest, ProbesAndLogsInWithTheFormOfEachSiteType) {
    struct Case {
        int siteType;
        QString probe;
        QString login;
        QByteArray form;
    };
    // Per site type: the probe target, the login target and the login form. Types 0 and 5 use the
    // bare domain path for both requests and send no form.
    const Case cases[] = {
        {1, "/bbs/logging.php?op=logging", "/bbs/logging.php?op=logging", "user_name=user&user_pwd=secret"},
        {2, "/bbs/user.php?o=login", "/bbs/user.php?o=login",
         "op=login&url=user.php&username=user&password=secret"},
        {3, "/bbs/logging.php?action=login", "/bbs/logging.php?action=login&loginsubmit=yes",
         "formhash=&username=user&password=secret"},
        {4, "/bbs/login.php?returnto=%2F", "/bbs/takelogin.php", "username=user&password=secret"},
        {0, "/bbs", "/bbs", ""},
        {5, "/bbs", "/bbs", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.siteType);
        FreshRun();
        // Only requests after `before` are compared, so earlier cases do not count.
        const int before = server_.RequestCount();
        const int result = Post(Site(QStringLiteral("127.0.0.1/bbs"), c.siteType));

        const QList<TestRequest> requests = server_.Requests().mid(before);
        // At least the probe and the login; types that go on to post may send more, and their
        // result is not checked here.
        ASSERT_GE(requests.size(), 2);
        EXPECT_EQ(requests[0].target, c.probe.toUtf8());
        EXPECT_EQ(requests[0].body, "");
        EXPECT_EQ(requests[1].target, c.login.toUtf8());
        EXPECT_EQ(requests[1].body, c.form);
        // The header checks cover only the probe and the login.
        for (const TestRequest& request : requests.first(2)) {
            EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
            EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        }
        // Types without a posting step are done once logged in.
        if (c.siteType == 0 || c.siteType == 5) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(requests.size(), 2);
        }
    }
}

TEST_F(PostToSiteTest, TheDomainGivesHostAndPathPrefix) {
    // A 300-character path segment checks that a long prefix stays whole, both in the requests and
    // in the log.
    const QString longSegment(300, QLatin1Char('p'));
    struct Case {
        QString domain;
        QString probe;
    };
    const Case cases[] = {
        {"127.0.0.1", "/"},
        {"127.0.0.1/", "/"},
        {"127.0.0.1/forum", "/forum"},
        {"127.0.0.1/" + longSegment, "/" + longSegment},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters go into the trace, so the long case stays readable.
        SCOPED_TRACE(c.domain.left(20).toStdString());
        const int before = server_.RequestCount();
        // Type 0 returns 1 after exactly two requests, both sent to the prefix path.
        EXPECT_EQ(Post(Site(c.domain, 0)), 1);
        const QList<TestRequest> requests = server_.Requests().mid(before);
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[0].target, c.probe.toUtf8());
        EXPECT_EQ(requests[1].target, c.probe.toUtf8());
    }
    const QStringList lines = LogLines();
    // The whole long prefix appears as a log line of its own.
    EXPECT_TRUE(lines.contains("/" + longSegment));
}

TEST_F(PostToSiteTest, TheCharsetIsProbedOncePerDomainAndRun) {
    server_.SetHandler([](const TestRequest& request) {
        // Only the probe answer carries a form hash; the login target differs, so it gets plain
        // "ok".
        if (request.target == "/logging.php?action=login")
            return TestResponse::With(200, "<form><input name=\"formhash\" value=\"abcd1234\">");
        return TestResponse::With(200, "ok");
    });
    const SiteRecord forum = Site(QStringLiteral("127.0.0.1"), 3);
    Post(forum);
    // A second attempt on the same domain in the same run.
    Post(forum);

    QList<QByteArray> probes;
    QList<QByteArray> logins;
    for (const TestRequest& request : server_.Requests()) {
        if (request.target == "/logging.php?action=login") probes.append(request.body);
        if (request.target == "/logging.php?action=login&loginsubmit=yes") logins.append(request.body);
    }
    EXPECT_EQ(probes.size(), 1);
    ASSERT_EQ(logins.size(), 2);
    // The form hash comes from this attempt's probe only; the second attempt made none.
    EXPECT_EQ(logins[0], "formhash=abcd1234&username=user&password=secret");
    EXPECT_EQ(logins[1], "formhash=&username=user&password=secret");
    // Mode 2, the same mode the next test gets from an answer that names no GBK charset.
    EXPECT_EQ(publisher_->Sites().CharsetMode(forum.domain), 2);
}

TEST_F(PostToSiteTest, TheProbeChoosesTheEncodingOfTheLoginForm) {
    // 用户 in GBK and in UTF-8; the account and password hold the form's own separators.
    struct Case {
        QByteArray probeAnswer;
        int mode;
        QByteArray form;
    };
    const Case cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">", 1,
         "user_name=%D3%C3%BB%A7%26x%3D1&user_pwd=p%25%2Bw%26d%3D"},
        {"<meta charset=\"x\"> content=\"text/html; CHARSET=gb2312\"", 1,
         "user_name=%D3%C3%BB%A7%26x%3D1&user_pwd=p%25%2Bw%26d%3D"},
        {"<meta content=\"text/html; charset=big5\">", 2,
         "user_name=%E7%94%A8%E6%88%B7%26x%3D1&user_pwd=p%25%2Bw%26d%3D"},
        {"<html>no charset</html>", 2, "user_name=%E7%94%A8%E6%88%B7%26x%3D1&user_pwd=p%25%2Bw%26d%3D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probeAnswer.toStdString());
        FreshRun();
        // Requests without a body (the probe) get the case's answer, and the login gets "ok". The
        // handler captures c by reference, which holds because it is replaced in the next round.
        server_.SetHandler([&](const TestRequest& request) {
            return TestResponse::With(200, request.body.isEmpty() ? c.probeAnswer : QByteArray("ok"));
        });
        const int before = server_.RequestCount();
        const SiteRecord site = Site(QStringLiteral("127.0.0.1"), 1, QStringLiteral("用户&x=1"),
                                  QStringLiteral("p%+w&d="));
        Post(site);
        EXPECT_EQ(publisher_->Sites().CharsetMode(site.domain), c.mode);
        // Request before + 1 is the login. value() returns an empty body if that request is
        // missing, so the check fails rather than crashes.
        EXPECT_EQ(server_.Requests().value(before + 1).body, c.form);
    }
}

TEST_F(PostToSiteTest, FailuresEndTheAttemptWithZeroAndTheirLine) {
    struct Case {
        const char* what;
        SiteRecord site;
        QString torrentName;
        QByteArray torrent;
        std::function<TestResponse(const TestRequest&)> handler;
        QString line;
        int requests;
    };
    // Only the login submission is refused, with 403; the probe still succeeds.
    const auto failLogin = [](const TestRequest& request) {
        return TestResponse::With(request.target.contains("loginsubmit") ? 403 : 200);
    };
    const Case cases[] = {
        {"not a torrent", Site("127.0.0.1", 0), "bad.torrent", "this is not bencoded", nullptr,
         "读取种子文件失败：" + sandbox_.File("bad.torrent"), 0},
        {"torrent missing", Site("127.0.0.1", 0), "none.torrent", QByteArray(), nullptr,
         "读取种子文件失败：" + sandbox_.File("none.torrent"), 0},
        {"host unusable", Site("127.0.0.1/a/b", 0), "ok.torrent", SmallTorrent("ok"), nullptr,
         "打开网站失败！", 0},
        {"probe refused", Site("127.0.0.1", 3), "ok.torrent", SmallTorrent("ok"),
         [](const TestRequest&) { return TestResponse::With(500); }, "探测编码方式失败！", 1},
        {"login refused", Site("127.0.0.1", 3), "ok.torrent", SmallTorrent("ok"), failLogin, "登录失败！", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRun();
        const QString path = sandbox_.File(c.torrentName);
        if (!c.torrent.isEmpty()) sandbox_.Write(c.torrentName, c.torrent);
        if (c.handler) server_.SetHandler(c.handler);
        const int before = server_.RequestCount();

        EXPECT_EQ(PostToSite(Context(), c.site, QStringLiteral("t"), 7, path, nullptr, server_.Port()), 0);

        EXPECT_EQ(server_.RequestCount() - before, c.requests);
        const QStringList lines = LogLines();
        EXPECT_TRUE(HasInOrder(lines, {c.line}));
        // Even after a failure, the last log line is the setevent line.
        EXPECT_TRUE(lines.last().startsWith("setevent ")) << lines.last().toStdString();
    }
    // Every failure released its site: the next attempt goes through at once.
    server_.SetHandler([](const TestRequest&) { return TestResponse::With(200); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 0)), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(PostToSiteTest, AnUnreachableSiteIsTheExceptionPath) {
    // A fresh domain, so the line that creates its lock appears in this test's log.
    const QString domain = FreshDomain(QStringLiteral("gone"));
    // The path prefix is everything from the first slash, for example /gone1.
    const QString prefix = domain.mid(domain.indexOf(QLatin1Char('/')));
    EXPECT_EQ(Post(Site(domain, 1), HttpTestServer::ClosedPort()), 0);
    // Expected log order: the lock is created, the wait lasts 0, the probe path, the exception
    // line, then the probe failure.
    EXPECT_TRUE(HasInOrder(LogLines(), {domain + " 创建event", "waitforsingle 0",
                                        prefix + "/logging.php?op=logging",
                                        "127.0.0.1 catch异常！  lasterror:7", "探测编码方式失败！"}));
    EXPECT_EQ(publisher_->Sites().CharsetMode(domain), 0) << "a failed probe decides nothing";
}

TEST_F(PostToSiteTest, ASiteThatNeverAnswersTimesOutAndReleasesItsLock) {
    // The probe, which has no body, is answered; the login stalls until StallTimeout ends it.
    WriteSettings("StallTimeout=1\n");
    server_.SetHandler([](const TestRequest& request) {
        return request.body.isEmpty() ? TestResponse::With(200) : TestResponse::Of(TestResponse::Kind::Stall);
    });
    const QString domain = QStringLiteral("127.0.0.1/stalls");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(Site(domain, 1)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(HasInOrder(LogLines(), {"127.0.0.1 catch异常！  lasterror:28", "登录失败！"}));

    server_.SetHandler([](const TestRequest&) { return TestResponse::With(200); });
    // The same domain succeeds right away, so the stalled attempt released its lock.
    EXPECT_EQ(Post(Site(domain, 0)), 1);
}

// Holds each request for a while and counts how many are in the server at once.
struct InFlight {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    TestResponse Hold(int ms) {
        const int count = ++now;
        int seen = most.load();
        // Raises most to count unless another thread has already stored a higher value. On failure
        // compare_exchange_weak reloads seen, so the loop ends once seen is at least count.
        while (count > seen && !most.compare_exchange_weak(seen, count)) {
        }
        std::this_thread::sleep_for(milliseconds(ms));
        --now;
        return TestResponse::With(200, "ok");
    }
};

// Two attempts on one site: the second starts while the first holds the site, and the server never
// sees two requests at once.
TEST_F(PostToSiteTest, AttemptsOnOneSiteTakeTurns) {
    InFlight inFlight;
    server_.SetHandler([&](const TestRequest&) { return inFlight.Hold(300); });
    const SiteRecord site = Site(FreshDomain(QStringLiteral("turns")), 0);
    std::thread first([&] { Post(site); });
    // The second attempt starts only once the first has reached the server and so holds the site.
    ASSERT_TRUE(server_.WaitForRequests(1, 5000));
    std::thread second([&] { Post(site); });
    first.join();
    second.join();

    // Probe and login of the first attempt on its session's connection, then the second
    // attempt's login (the charset is known by then) on a connection of its own.
    const QList<TestRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_NE(requests[2].connection, requests[0].connection);
    // At no time was more than one request inside the server.
    EXPECT_EQ(inFlight.most, 1);
    // The second attempt waited about as long as the first one held the site.
    const int held = LoggedNumber(QStringLiteral("setevent "));
    const int waited = LoggedNumber(QStringLiteral("waitforsingle "), 1);
    // Each request is held 300 ms, so the first attempt's probe and login hold the site for at
    // least 600; 550 leaves some slack.
    EXPECT_GE(held, 550);
    // The second attempt started after the first's first request arrived, so it waited the held
    // time minus up to about one request, plus slack.
    EXPECT_GE(waited, held - 400);
    // The lock for a domain is created only once, even with two attempts on it.
    EXPECT_EQ(LogLines().count(site.domain + QStringLiteral(" 创建event")), 1);
}

TEST_F(PostToSiteTest, AttemptsOnTwoSitesRunAtOnce) {
    // Each login waits until the other site's login has arrived too (or gives up after 5 s).
    std::mutex lock;
    std::condition_variable bothIn;
    int loginsIn = 0;
    std::atomic<int> met{0};
    server_.SetHandler([&](const TestRequest& request) {
        // Only the type 1 login form starts with user_name=; the probes pass straight through.
        if (!request.body.startsWith("user_name=")) return TestResponse::With(200);
        std::unique_lock hold(lock);
        ++loginsIn;
        bothIn.notify_all();
        // The predicate turns true once both logins are inside the server, and met counts each
        // login that saw the other one arrive.
        if (bothIn.wait_for(hold, std::chrono::seconds(5), [&] { return loginsIn >= 2; })) ++met;
        return TestResponse::With(200);
    });
    std::thread a([&] { Post(Site(QStringLiteral("127.0.0.1/a"), 1)); });
    std::thread b([&] { Post(Site(QStringLiteral("127.0.0.1/b"), 1)); });
    a.join();
    b.join();
    // Both logins met only if they were in the server at the same time, which could not happen if
    // one site's lock had held up the other.
    EXPECT_EQ(met, 2);
}

}  // namespace
