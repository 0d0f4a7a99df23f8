/*
 * Exercises the HTTP layer against a local test server. HttpPostExchange sends one POST over a
 * connection from OpenHttpConnection, fills an AnswerBuffer and returns 1 or 0; it resets the
 * connection only on a transport failure or a stop. HttpGetUrl returns libcurl's code, or -1 for
 * an error status. An HttpSession carries the cookies, time-outs and stop token shared by every
 * exchange made through it. The cases cover statuses, buffer limits, stalls, deadlines, stops in
 * each phase, host checks, redirects, AppendFileBytes capping and the tesspar.ini time-outs.
 */
#include "publish/body_buffer.h"
#include "publish/http_exchange.h"
#include "publish/publish_settings.h"
#include "publish_test_support.h"

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The header block given to every POST. The tests check that each line reaches the server as its
// own header.
const QString kHeaders =
    QStringLiteral("Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");

class HttpExchangeTest : public PublishTest {
protected:
    // A port of 0 means the test server's own port, so a case can aim at another one, such as a
    // closed port.
    std::unique_ptr<HttpConnection> Connect(int port = 0) {
        return OpenHttpConnection(session_, QStringLiteral("127.0.0.1"), port ? port : server_.Port());
    }
    // Takes the connection by reference because a failed exchange resets it, and the tests then
    // check that it is empty.
    int Post(std::unique_ptr<HttpConnection>& connection, const QByteArray& body = QByteArray(),
             QString* location = nullptr) {
        return HttpPostExchange(connection, kHeaders, QStringLiteral("/post.php?x=1"), body, &answer_,
                                location);
    }

    // Default time-outs and no stop token; tests that need either build their own session.
    HttpSession session_;
    // Shared by the tests in a case; they check it is reset and followed by two zero bytes after
    // each exchange.
    AnswerBuffer answer_;
};

TEST_F(HttpExchangeTest, SendsThePostAsGivenAndReadsTheAnswer) {
    server_.SetHandler([](const TestRequest&) { return TestResponse::With(200, "page body"); });
    auto connection = Connect();
    ASSERT_TRUE(connection);

    ASSERT_EQ(Post(connection, "a=1&b=2"), 1);

    const QList<TestRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/post.php?x=1");
    EXPECT_EQ(requests[0].body, "a=1&b=2");
    EXPECT_EQ(requests[0].Header("Accept-Language"), "zh-cn");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // No Expect header, so the body is sent without waiting for a 100-continue.
    EXPECT_FALSE(requests[0].HasHeader("Expect"));
    EXPECT_EQ(answer_.Bytes(), "page body");
    EXPECT_EQ(answer_.Data()[answer_.Length()], '\0');
    EXPECT_EQ(answer_.Data()[answer_.Length() + 1], '\0');
    // The log shows the request path before the line with the host and response status.
    EXPECT_TRUE(HasInOrder(LogLines(), {"/post.php?x=1", "127.0.0.1 http响应：200"}));
}

TEST_F(HttpExchangeTest, AHeaderBlockWithoutContentTypeSendsNone) {
    auto connection = Connect();
    ASSERT_EQ(HttpPostExchange(connection, QStringLiteral("Accept: */*\r\n"), QStringLiteral("/d"),
                               QByteArrayView(), &answer_, nullptr),
              1);
    const TestRequest request = server_.Requests().value(0);
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_FALSE(request.HasHeader("Content-Type"));
    EXPECT_EQ(request.Header("Content-Length"), "0");
}

TEST_F(HttpExchangeTest, StatusUpTo400SucceedsAndAboveFails) {
    struct Case {
        int status;
        int result;
        QString line;
    };
    // A status of 400 still counts as success; only statuses above 400 fail, and they log the
    // submit-error line instead of the response line.
    const Case cases[] = {
        {200, 1, "127.0.0.1 http响应：200"},     {302, 1, "127.0.0.1 http响应：302"},
        {400, 1, "127.0.0.1 http响应：400"},     {401, 0, "127.0.0.1 提交数据出错：401"},
        {403, 0, "127.0.0.1 提交数据出错：403"}, {404, 0, "127.0.0.1 提交数据出错：404"},
        {500, 0, "127.0.0.1 提交数据出错：500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server_.SetHandler([&](const TestRequest&) {
            // Every answer carries a Location header, but the test reads it back only for the
            // successful statuses.
            return TestResponse::With(c.status, "body", {{"Location", "http://127.0.0.1:1/next"}});
        });
        auto connection = Connect();
        const int before = server_.RequestCount();
        QString location = QStringLiteral("stale");
        EXPECT_EQ(Post(connection, "x", &location), c.result);
        EXPECT_TRUE(connection) << "only a transport failure destroys the connection";
        EXPECT_EQ(server_.RequestCount(), before + 1) << "a redirect is never followed";
        EXPECT_EQ(LogLines().value(LogLines().size() - 1), c.line);
        if (c.result == 1) {
            EXPECT_EQ(location, "http://127.0.0.1:1/next");
        }
    }
}

// With no Location header, the output is cleared rather than left at its old value.
TEST_F(HttpExchangeTest, AnAnswerWithoutLocationGivesAnEmptyLocation) {
    auto connection = Connect();
    QString location = QStringLiteral("stale");
    ASSERT_EQ(Post(connection, "x", &location), 1);
    EXPECT_TRUE(location.isEmpty());
}

TEST_F(HttpExchangeTest, AnEmptyAnswerLeavesTwoZeroBytes) {
    // Stale content shows that an empty answer resets the buffer instead of leaving the old bytes.
    answer_.Assign("stale answer");
    auto connection = Connect();
    ASSERT_EQ(Post(connection), 1);
    EXPECT_EQ(answer_.Length(), 0);
    EXPECT_EQ(answer_.Data()[0], '\0');
    EXPECT_EQ(answer_.Data()[1], '\0');
}

TEST_F(HttpExchangeTest, AnAnswerLongerThanTheBufferIsAnIncompleteRead) {
    struct Case {
        qint64 size;
        int result;
    };
    // Exactly kCapacity bytes fit. One byte more, or 50 MB, is an incomplete read: the call
    // returns 0 but, unlike a transport failure, keeps the connection.
    for (const Case c : {Case{AnswerBuffer::kCapacity, 1}, Case{AnswerBuffer::kCapacity + 1, 0},
                         Case{50 * 1000 * 1000, 0}}) {
        SCOPED_TRACE(c.size);
        server_.SetHandler([&](const TestRequest&) {
            TestResponse response = TestResponse::With(200, "<html>");
            // Pads after the "<html>" prefix so the whole body is exactly c.size bytes; for
            // kCapacity + 1 that is kCapacity - 5 bytes of padding.
            response.fillBytes = c.size - response.body.size();
            return response;
        });
        auto connection = Connect();
        EXPECT_EQ(Post(connection), c.result);
        if (c.result == 1) {
            EXPECT_EQ(answer_.Length(), AnswerBuffer::kCapacity);
            EXPECT_EQ(answer_.Data()[AnswerBuffer::kCapacity], '\0');
            EXPECT_EQ(answer_.Data()[AnswerBuffer::kCapacity + 1], '\0');
        } else {
            EXPECT_EQ(LogLines().value(LogLines().size() - 1), "读取http文件不完整！");
            EXPECT_TRUE(connection);
        }
    }
}

TEST_F(HttpExchangeTest, TransportFailuresTakeTheExceptionPathAndDestroyTheConnection) {
    struct Case {
        const char* what;
        TestResponse::Kind kind;
        int port;
        int code;  // libcurl's: 7 could not connect, 52 empty reply, 56 receive failure
    };
    // Each failure comes in a different phase: no connect at all, a socket closed before any
    // answer, and a reset partway through the answer body.
    const Case cases[] = {
        {"closed port", TestResponse::Kind::Normal, HttpTestServer::ClosedPort(), 7},
        {"closed without answer", TestResponse::Kind::Close, 0, 52},
        {"reset in the body", TestResponse::Kind::ResetMidBody, 0, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.SetHandler([&](const TestRequest&) {
            TestResponse response = TestResponse::Of(c.kind);
            // The 100000-byte body gives the reset case a body to break into.
            response.body = QByteArray(100000, 'b');
            return response;
        });
        auto connection = Connect(c.port);
        ASSERT_TRUE(connection);
        EXPECT_EQ(Post(connection), 0);
        // The connection is reset, so later exchanges through it return 0 without sending
        // anything.
        EXPECT_FALSE(connection);
        EXPECT_EQ(LogLines().value(LogLines().size() - 1),
                  QStringLiteral("127.0.0.1 catch异常！  lasterror:%1").arg(c.code));
        // The session keeps libcurl's code and text for the last failure so callers can read them.
        EXPECT_EQ(session_.LastErrorCode(), c.code);
        EXPECT_FALSE(session_.LastErrorText().isEmpty());
    }
}

TEST_F(HttpExchangeTest, ASiteThatNeverAnswersTimesOut) {
    server_.SetHandler([](const TestRequest&) { return TestResponse::Of(TestResponse::Kind::Stall); });
    // The fields run connect time-out, then stall time-out. A 1s stall against a silent site ends
    // with libcurl's time-out code 28 after about that second.
    HttpSession impatient(HttpTimeouts{std::chrono::seconds(30), std::chrono::milliseconds(1000)});
    auto connection = OpenHttpConnection(impatient, QStringLiteral("127.0.0.1"), server_.Port());
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ(HttpPostExchange(connection, kHeaders, QStringLiteral("/"), "x", &answer_, nullptr), 0);

    const auto waited = std::chrono::steady_clock::now() - start;
    // The 900ms lower bound allows for timer slack around the 1s stall limit.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(connection);
    EXPECT_EQ(LogLines().value(LogLines().size() - 1), "127.0.0.1 catch异常！  lasterror:28");
}

// Stops a session after `limit`, so that a time-out that never fires fails the test instead of
// hanging it.
class StopAfter {
public:
    // The worker waits on a condition that never turns true. Only the limit or the jthread's own
    // stop on destruction wakes it, and it stops the session only if the limit ran out first.
    explicit StopAfter(std::chrono::milliseconds limit)
        : thread_([this, limit](std::stop_token done) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              // wait_for with a stop token returns early once the jthread is destroyed, so a test
              // that finishes in time does not sit out the limit.
              wake.wait_for(lock, done, limit, [] { return false; });
              if (!done.stop_requested()) source_.request_stop();
          }) {}
    // The token to hand an HttpSession; it fires after the limit unless the guard is destroyed
    // first.
    std::stop_token Token() const { return source_.get_token(); }

private:
    // Declared before thread_, so the source is built before the thread starts. Members are
    // destroyed in reverse order, so the thread is joined before the source goes.
    std::stop_source source_;
    std::jthread thread_;
};

// The deadline bounds what the stall time-out cannot: a site whose body trickles in a byte well
// within the stall time-out every time, for ever; and it bounds the wait for the head as well.
TEST_F(HttpExchangeTest, ADeadlineEndsAnExchangeThatATrickleKeepsAlive) {
    struct Case {
        const char* what;
        bool get;
        TestResponse::Kind kind;
        std::chrono::milliseconds stall;
    };
    // The trickle cases keep each gap under the 1s stall limit, and the silent site has a 60s
    // stall limit. So in every case only the 1.5s deadline can end the exchange.
    const Case cases[] = {
        {"POST, its body trickling", false, TestResponse::Kind::Trickle, 1000ms},
        {"GET, its body trickling", true, TestResponse::Kind::Trickle, 1000ms},
        {"POST to a silent site", false, TestResponse::Kind::Stall, 60s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.SetHandler([&](const TestRequest&) { return TestResponse::Of(c.kind); });
        const HttpTimeouts timeouts{30s, c.stall, 1500ms};
        // Stops the session 3s after the deadline, so a deadline that never fires fails the timing
        // checks instead of hanging the test.
        const StopAfter guard(timeouts.request + 3s);
        HttpSession session(timeouts, guard.Token());
        auto connection = OpenHttpConnection(session, QStringLiteral("127.0.0.1"), server_.Port());
        const qsizetype linesBefore = LogLines().size();
        const auto start = Clock::now();

        const int result =
            c.get ? HttpGetUrl(session, QStringLiteral("http://127.0.0.1:%1/").arg(server_.Port()),
                               answer_)
                  : HttpPostExchange(connection, kHeaders, QStringLiteral("/"), "x", &answer_,
                                     nullptr);

        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, timeouts.request - 5ms);  // the clocks' granularity, no more
        // With a 1.5s deadline, the exchange must end between about 1.495s and 2.5s after it
        // began.
        EXPECT_LT(waited, timeouts.request + 1000ms);
        EXPECT_EQ(session.LastErrorCode(), 28);
        if (c.get) {
            // HttpGetUrl returns libcurl's code itself, 28 for a time-out, where the POST returns
            // 0.
            EXPECT_EQ(result, 28);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(connection);
        const QStringList lines = LogLines().mid(linesBefore);
        EXPECT_EQ(lines.value(lines.size() - 1), "127.0.0.1 catch异常！  lasterror:28");
        // The response line is logged once the head arrives, so it appears for a trickled body but
        // not for a site that never answered.
        EXPECT_EQ(lines.contains("127.0.0.1 http响应：200"), c.kind == TestResponse::Kind::Trickle);
    }
}

TEST_F(HttpExchangeTest, ATrickleOutlastsTheStallTimeOutAndAStopStillEndsIt) {
    server_.SetHandler([](const TestRequest&) {
        TestResponse response = TestResponse::Of(TestResponse::Kind::Trickle);
        // A byte every 100ms stays well inside the 1s stall limit, so neither the stall limit nor
        // the 10s deadline ends the exchange before the 3s stop.
        response.trickleMs = 100;
        return response;
    });
    std::stop_source stop;
    // The deadline only keeps a stop that fails from hanging the test.
    HttpSession session(HttpTimeouts{30s, 1000ms, 10s}, stop.get_token());
    auto connection = OpenHttpConnection(session, QStringLiteral("127.0.0.1"), server_.Port());
    const auto start = Clock::now();
    Clock::time_point stopAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(3s);
        stopAt = Clock::now();
        stop.request_stop();
    });

    const int result =
        HttpPostExchange(connection, kHeaders, QStringLiteral("/"), "x", &answer_, nullptr);

    const auto end = Clock::now();
    stopper.join();
    EXPECT_EQ(result, 0);
    EXPECT_GE(end - start, 3s) << "three stall time-outs passed without ending it";
    EXPECT_LT(end - stopAt, 1500ms) << "bytes still moving must not delay the stop";
    // A stop logs "stopped" where a libcurl code number would otherwise appear.
    EXPECT_EQ(LogLines().value(LogLines().size() - 1), "127.0.0.1 catch异常！  lasterror:stopped");
}

// A loopback port that takes no connection: the listener never accepts and its queue is full,
// so the kernel drops every further SYN and a connect waits for its time-out.
class UnansweredListener {
public:
    UnansweredListener() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // address is zeroed, so bind takes a free loopback port, which getsockname reads back. The
        // backlog of 0 keeps the queue as short as the kernel allows. On any failure, port_ stays
        // 0 and swallows_ stays false.
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listenFd_, 0) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // The queue fills after a connection or two; the first connect left pending proves it.
        for (int i = 0; i < 4 && !swallows_; ++i) {
            // Non-blocking, so a connect the kernel leaves unanswered returns EINPROGRESS at once
            // instead of blocking the constructor.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fillers_.push_back(fd);
            // A connect that completed at once took a place in the queue; it stays open as a
            // filler and the loop tries another.
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
            pollfd pending{fd, POLLOUT, 0};
            // A socket still not writable after 200ms means the SYN got no answer, so the listener
            // now swallows connects. The loop gives up after four tries.
            swallows_ = errno == EINPROGRESS && ::poll(&pending, 1, 200) == 0;
        }
    }
    ~UnansweredListener() {
        // The fillers stay open until here, so the queue stays full for the whole test.
        for (const int fd : fillers_) ::close(fd);
        if (listenFd_ >= 0) ::close(listenFd_);
    }
    int Port() const { return port_; }
    bool Swallows() const { return swallows_; }

private:
    int listenFd_ = -1;
    int port_ = 0;
    bool swallows_ = false;
    std::vector<int> fillers_;
};

// Shutdown ends an exchange at once, however long its time-outs, in whatever phase it waits.
TEST_F(HttpExchangeTest, AStopEndsTheExchangeInFlightWithinASecond) {
    struct Case {
        const char* what;
        bool get;
        bool connecting;  // the connect never completes; else the site reads the request, silent
    };
    const Case cases[] = {
        {"POST to a silent site", false, false},
        {"GET from a silent site", true, false},
        {"POST while the connect waits", false, true},
    };
    server_.SetHandler(
        [](const TestRequest&) { return TestResponse::Of(TestResponse::Kind::Stall); });
    UnansweredListener listener;
    // Without a swallowed connect, the "connecting" case could not hang in its connect, so the
    // test stops here.
    ASSERT_TRUE(listener.Swallows()) << "the kernel answered a connect to a full listen queue";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::stop_source stop;
        // Time-outs far beyond the 1.5s bound leave the stop as the only thing that can end each
        // case in time.
        HttpSession session(HttpTimeouts{30s, 60s, 600s}, stop.get_token());
        const int port = c.connecting ? listener.Port() : server_.Port();
        auto connection = OpenHttpConnection(session, QStringLiteral("127.0.0.1"), port);
        const int requestsBefore = server_.RequestCount();
        Clock::time_point stopAt;
        std::thread stopper([&] {
            // For a reachable site, the stopper waits until the request has arrived, so the stop
            // lands while the exchange waits for an answer. The connecting case never reaches the
            // server.
            if (!c.connecting) server_.WaitForRequests(requestsBefore + 1, 5000);
            std::this_thread::sleep_for(300ms);  // well into the wait
            stopAt = Clock::now();
            stop.request_stop();
        });

        const int result =
            c.get ? HttpGetUrl(session, QStringLiteral("http://127.0.0.1:%1/").arg(port), answer_)
                  : HttpPostExchange(connection, kHeaders, QStringLiteral("/"), "x", &answer_,
                                     nullptr);

        const auto end = Clock::now();
        stopper.join();
        EXPECT_LT(end - stopAt, 1500ms);
        EXPECT_EQ(server_.RequestCount(), requestsBefore + (c.connecting ? 0 : 1));
        // libcurl's code 42, the one for a transfer aborted by a callback, while the session's
        // error text reads "stopped".
        EXPECT_EQ(session.LastErrorCode(), 42);
        EXPECT_EQ(session.LastErrorText(), "stopped");
        if (c.get) {
            EXPECT_EQ(result, 42);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(connection);
        EXPECT_EQ(LogLines().value(LogLines().size() - 1),
                  "127.0.0.1 catch异常！  lasterror:stopped");
        // LastFailureLine holds the same line that went to the log.
        EXPECT_EQ(session.LastFailureLine(), "127.0.0.1 catch异常！  lasterror:stopped");
    }
}

// After the stop nothing more goes out, and the previous exchange's answer is not taken for the
// new one's.
TEST_F(HttpExchangeTest, AStoppedSessionSendsNothingMore) {
    std::stop_source stop;
    // Default time-outs; only the stop matters here.
    HttpSession session(HttpTimeouts(), stop.get_token());
    auto connection = OpenHttpConnection(session, QStringLiteral("127.0.0.1"), server_.Port());
    ASSERT_EQ(
        HttpPostExchange(connection, kHeaders, QStringLiteral("/before"), "x", &answer_, nullptr),
        1);

    stop.request_stop();
    // The stopped session fails the POST and resets the connection, and "/after" never reaches the
    // server.
    EXPECT_EQ(
        HttpPostExchange(connection, kHeaders, QStringLiteral("/after"), "x", &answer_, nullptr),
        0);
    EXPECT_FALSE(connection);
    EXPECT_EQ(LogLines().value(LogLines().size() - 1), "127.0.0.1 catch异常！  lasterror:stopped");
    // A GET on the stopped session returns 42 in the same way without sending.
    EXPECT_EQ(
        HttpGetUrl(session, QStringLiteral("http://127.0.0.1:%1/get").arg(server_.Port()), answer_),
        42);
    EXPECT_EQ(server_.RequestCount(), 1);
}

TEST_F(HttpExchangeTest, ExchangesWithoutAConnectionFailQuietly) {
    std::unique_ptr<HttpConnection> gone;
    // A null connection gives 0 and nothing is sent.
    EXPECT_EQ(Post(gone), 0);
    EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(HttpExchangeTest, OnlyUsableHostsGiveAConnection) {
    // Empty names, spaces, slashes, user info and an embedded port are all refused, while a plain
    // host name is accepted.
    for (const QString host : {"", "bad host", "a/b", "user@host", "host:81"})
        EXPECT_FALSE(OpenHttpConnection(session_, host, 80)) << host.toStdString();
    EXPECT_TRUE(OpenHttpConnection(session_, QStringLiteral("bbs.example.org"), 80));
    // Port 0 is refused even for a usable host.
    EXPECT_FALSE(OpenHttpConnection(session_, QStringLiteral("example.org"), 0));
}

TEST_F(HttpExchangeTest, CookiesStayWithinOneSession) {
    server_.SetHandler([](const TestRequest& request) {
        // The login path sets a cookie; every other path echoes back the Cookie header it
        // received.
        if (request.target == "/login") return TestResponse::With(200, "", {{"Set-Cookie", "sid=42; Path=/"}});
        return TestResponse::With(200, request.Header("Cookie"));
    });
    auto connection = Connect();
    ASSERT_EQ(HttpPostExchange(connection, kHeaders, QStringLiteral("/login"), "u=1", &answer_, nullptr), 1);
    ASSERT_EQ(HttpPostExchange(connection, kHeaders, QStringLiteral("/post"), "", &answer_, nullptr), 1);
    EXPECT_EQ(answer_.Bytes(), "sid=42");
    const QString url = QStringLiteral("http://127.0.0.1:%1/page").arg(server_.Port());
    // HttpGetUrl returns 0 on success and sends the cookies set during the session's POSTs.
    ASSERT_EQ(HttpGetUrl(session_, url, answer_), 0);
    EXPECT_EQ(answer_.Bytes(), "sid=42");

    // A second session starts without the first one's cookies.
    HttpSession other;
    ASSERT_EQ(HttpGetUrl(other, url, answer_), 0);
    EXPECT_EQ(answer_.Bytes(), "");
}

TEST_F(HttpExchangeTest, GetFollowsRedirectsAndReportsFailures) {
    server_.SetHandler([](const TestRequest& request) {
        if (request.target == "/moved") return TestResponse::With(302, "", {{"Location", "/final"}});
        if (request.target == "/final") return TestResponse::With(200, "refresh page");
        if (request.target == "/loop") return TestResponse::With(302, "", {{"Location", "/loop"}});
        return TestResponse::With(404, "missing");
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server_.Port());

    EXPECT_EQ(HttpGetUrl(session_, base + "/moved", answer_), 0);
    EXPECT_EQ(answer_.Bytes(), "refresh page");
    // The redirect is followed, and the second request is a GET to /final.
    EXPECT_EQ(server_.Requests().value(1).method, "GET");
    // An error status from the server gives -1 rather than a libcurl code.
    EXPECT_EQ(HttpGetUrl(session_, base + "/gone", answer_), -1);
    EXPECT_EQ(HttpGetUrl(session_, base + "/loop", answer_), 47);  // too many redirects
    EXPECT_EQ(HttpGetUrl(session_, QStringLiteral("/final"), answer_), 3);  // not a full URL
    // A file: URL is refused with the same code 3 as a relative one.
    EXPECT_EQ(HttpGetUrl(session_, QStringLiteral("file:///etc/passwd"), answer_), 3);
    EXPECT_EQ(HttpGetUrl(session_, QStringLiteral("http://127.0.0.1:%1/").arg(HttpTestServer::ClosedPort()),
                         answer_),
              7);
}

TEST_F(HttpExchangeTest, AppendFileBytesTakesAtMostTwoMegabytesAndNeverPassesTheBuffer) {
    const QString small = sandbox_.Write(QStringLiteral("a.torrent"), "0123456789");
    // One byte more than the whole buffer, so it can never fit.
    const QString large =
        sandbox_.Write(QStringLiteral("large.torrent"), QByteArray(BodyBuffer::kCapacity + 1, 'L'));
    QDir(sandbox_.Path()).mkpath(QStringLiteral("folder.torrent"));

    BodyBuffer body;
    body.Append("head|");
    // Returns the number of bytes appended. A missing file, a directory or an empty path appends
    // nothing and returns 0.
    EXPECT_EQ(AppendFileBytes(body, small), 10);
    EXPECT_EQ(body.Bytes(), "head|0123456789");
    EXPECT_FALSE(body.WasCut());
    EXPECT_EQ(AppendFileBytes(body, sandbox_.File(QStringLiteral("missing.torrent"))), 0);
    EXPECT_EQ(AppendFileBytes(body, sandbox_.File(QStringLiteral("folder.torrent"))), 0);
    EXPECT_EQ(AppendFileBytes(body, QString()), 0);
    // "head|" plus ten digits is 15 bytes, and the failed calls left it unchanged.
    EXPECT_EQ(body.Size(), 15);

    // The room left is smaller than the file: filled to the last byte, no further.
    EXPECT_EQ(AppendFileBytes(body, large), BodyBuffer::kCapacity - 15);
    EXPECT_EQ(body.Size(), BodyBuffer::kCapacity);
    EXPECT_TRUE(body.WasCut());
    // Once the buffer is full and cut, even a one-byte Append is refused.
    EXPECT_FALSE(body.Append("x"));

    BodyBuffer fresh;
    // An empty buffer takes exactly kCapacity bytes of the kCapacity + 1 byte file and still flags
    // the cut.
    EXPECT_EQ(AppendFileBytes(fresh, large), BodyBuffer::kCapacity);
    EXPECT_TRUE(fresh.WasCut());
}

// Only a whole number of seconds above 0 and up to a day replaces a default; each key is its own.
TEST(HttpTimeoutsSettingTest, ReadsTheTimeOutsFromTessparIniElseTheDefaults) {
    // Spaces around a value are trimmed. Zero, negative, non-numeric, fractional and over-86400
    // values keep the default. An empty value falls back only for its own key, so StallTimeout=9
    // still applies.
    const struct {
        const char* ini;
        std::chrono::seconds connect, stall, request;
    } cases[] = {
        {"", 30s, 60s, 600s},
        {"ConnectTimeout=5\nStallTimeout=7\nRequestDeadline=120\n", 5s, 7s, 120s},
        {"RequestDeadline= 45 \n", 30s, 60s, 45s},
        {"RequestDeadline=86400\n", 30s, 60s, 86400s},
        {"RequestDeadline=86401\n", 30s, 60s, 600s},
        {"RequestDeadline=0\n", 30s, 60s, 600s},
        {"RequestDeadline=-30\n", 30s, 60s, 600s},
        {"RequestDeadline=ten\n", 30s, 60s, 600s},
        {"RequestDeadline=1.5\n", 30s, 60s, 600s},
        {"StallTimeout=9\nRequestDeadline=\n", 30s, 9s, 600s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("tesspar.ini: ") + c.ini);
        // A fresh Sandbox for each case, so no earlier case's tesspar.ini remains when
        // ReadHttpTimeouts reads it.
        Sandbox box;
        box.Write(QStringLiteral("tesspar.ini"), c.ini);
        const HttpTimeouts timeouts = ReadHttpTimeouts();
        EXPECT_EQ(timeouts.connect, c.connect);
        EXPECT_EQ(timeouts.stall, c.stall);
        EXPECT_EQ(timeouts.request, c.request);
    }
}

}  // namespace
