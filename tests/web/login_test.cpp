/*
 * Tests the console's login and the rules around it with real HTTP clients against the fixture's
 * console. It covers the answer when no password file exists, the login cookie and CSRF token,
 * logout, and the refusal of guarded calls without a valid caller. Further tests cover the
 * failed-login block and the twelve-hour idle limit, both driven by the fake clock, CSRF checks on
 * state changes, the end of every session when the password changes, the monitoring switch and its
 * refusal, and security headers on each kind of answer. kGuardedCalls lets one loop probe each
 * guarded endpoint with each kind of bad caller.
 */
#include "console_fixture.h"

#include "web/web_password.h"

#include <QFile>

namespace {
using namespace std::chrono_literals;

struct Call {
    QByteArray method;
    QString path;
};

// Every call but the login.
const Call kGuardedCalls[] = {
    {"POST", "/api/v1/logout"},
    {"GET", "/api/v1/session"},
    {"GET", "/api/v1/tokens"},
    {"POST", "/api/v1/tokens"},
    {"DELETE", "/api/v1/tokens?id=0011223344556677"},
    {"GET", "/api/v1/status"},
    {"POST", "/api/v1/monitoring"},
    {"GET", "/api/v1/log"},
    {"POST", "/api/v1/log/publish"},
    {"POST", "/api/v1/log/delete"},
    {"GET", "/api/v1/magnet-log"},
    {"GET", "/api/v1/settings/global"},
    {"PUT", "/api/v1/settings/global"},
    {"GET", "/api/v1/settings/sites"},
    {"POST", "/api/v1/settings/sites"},
    {"PUT", "/api/v1/settings/sites?domain=a.com"},
    {"DELETE", "/api/v1/settings/sites?domain=a.com"},
    {"GET", "/api/v1/settings/folders"},
    {"PUT", "/api/v1/settings/folders"},
    {"DELETE", "/api/v1/settings/folders?folder=/x"},
    {"GET", "/api/v1/settings/features"},
    {"PUT", "/api/v1/settings/features"},
    {"DELETE", "/api/v1/settings/features?feature=x"},
    {"GET", "/api/v1/settings/options"},
    {"PUT", "/api/v1/settings/options"},
};

// The body that switches monitoring off, which several tests send and then check against the
// host's state and call count.
const QByteArray kMonitoringOff = R"({"on":false})";
}  // namespace

TEST_F(ConsoleTest, WithoutAPasswordEveryRequestSaysHowToSetOne) {
    // Without the password file, the page and the API both answer 503 with the command that sets a
    // password.
    QFile::remove(sandbox_.File(QStringLiteral("web_password")));
    ConsoleClient client = Client();

    const Reply page = client.Get(QStringLiteral("/"));
    EXPECT_EQ(page.status, 503);
    EXPECT_TRUE(page.Header("Content-Type").startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("tesspar --set-web-password"));

    // The guarded status call gets 503 as well, not 401, so the missing password is reported
    // before the caller is checked.
    for (const Call& call : {Call{"GET", "/api/v1/status"}, Call{"POST", "/api/v1/login"}}) {
        const Reply api = client.Send(call.method, call.path, R"({"password":"anything"})");
        EXPECT_EQ(api.status, 503) << call.path.toStdString();
        EXPECT_TRUE(api.Json().value("error").toString().contains("tesspar --set-web-password"));
        EXPECT_EQ(MissingSecurityHeaders(api), QString());
    }
    // A password set while the console runs takes effect without a restart.
    sandbox_.Write(QStringLiteral("web_password"), TestPasswordFile());
    EXPECT_EQ(client.Login(kTestPassword).status, 200);
}

TEST_F(ConsoleTest, LoginGivesAnHttpOnlyStrictCookieAndTheSessionsCsrfToken) {
    ConsoleClient client = Client();
    const Reply wrong = client.Login(QStringLiteral("not the password"));
    EXPECT_EQ(wrong.status, 401);
    // A failed login leaves no cookie behind.
    EXPECT_TRUE(wrong.Header("Set-Cookie").isEmpty());

    const Reply login = client.Login(kTestPassword);
    ASSERT_EQ(login.status, 200);
    const QByteArray cookie = login.Header("Set-Cookie");
    EXPECT_TRUE(cookie.contains("; HttpOnly")) << cookie.toStdString();
    EXPECT_TRUE(cookie.contains("; SameSite=Strict")) << cookie.toStdString();
    EXPECT_FALSE(cookie.contains("Secure")) << "plain HTTP: " << cookie.toStdString();
    // 256 random bits in unpadded Base64url.
    EXPECT_EQ(client.sessionCookie.size(), 43);
    // The CSRF token has the same length. 256 bits at 6 bits per Base64url character need 43
    // characters, since 43 × 6 = 258.
    EXPECT_EQ(client.csrfToken.size(), 43);
    EXPECT_NE(client.sessionCookie, client.csrfToken);
    // 12 * 3600 = 43200 seconds, the same twelve hours the idle test moves the clock by.
    EXPECT_EQ(login.Json().value("idleTimeoutSeconds").toInt(), 12 * 3600);

    const Reply session = client.Get(QStringLiteral("/api/v1/session"));
    EXPECT_EQ(session.status, 200);
    // Reading the session returns the token the login gave.
    EXPECT_EQ(session.Json().value("csrfToken").toString().toLatin1(), client.csrfToken);
    EXPECT_EQ(client.Get(QStringLiteral("/api/v1/status")).status, 200);

    // A second login is a second session with a token of its own.
    ConsoleClient other = Client();
    ASSERT_EQ(other.Login(kTestPassword).status, 200);
    EXPECT_NE(other.sessionCookie, client.sessionCookie);
    EXPECT_NE(other.csrfToken, client.csrfToken);
}

TEST_F(ConsoleTest, LogoutEndsTheSessionAndClearsTheCookie) {
    auto client = LoggedIn();
    const Reply logout = client->Post(QStringLiteral("/api/v1/logout"), {});
    EXPECT_EQ(logout.status, 200);
    // The cookie is overwritten with an empty value and Max-Age=0. The session also ends on the
    // server: the client still holds the old cookie, and it now gets 401.
    EXPECT_TRUE(logout.Header("Set-Cookie").startsWith("tesspar_session=;"));
    EXPECT_TRUE(logout.Header("Set-Cookie").contains("Max-Age=0"));
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/status")).status, 401);
}

TEST_F(ConsoleTest, EveryCallButLoginNeedsACaller) {
    ConsoleClient nobody = Client();
    ConsoleClient forged = Client();
    // The forged values have the same length as real ones, so the refusal does not rest on their
    // size.
    forged.sessionCookie = QByteArray(43, 'A');
    forged.csrfToken = QByteArray(43, 'B');
    ConsoleClient badToken = Client();
    badToken.bearerToken = "tsp_" + QByteArray(43, 'C');
    for (ConsoleClient* client : {&nobody, &forged, &badToken}) {
        for (const Call& call : kGuardedCalls) {
            // Every call must answer 401 with an error text, and the host counters checked below
            // stay at 0, so no handler reached the program.
            const Reply reply = client->Send(call.method, call.path, "{}");
            EXPECT_EQ(reply.status, 401)
                << call.method.toStdString() << " " << call.path.toStdString();
            EXPECT_FALSE(reply.Json().value("error").toString().isEmpty());
        }
    }
    EXPECT_EQ(host_.MonitoringCalls(), 0);
    EXPECT_EQ(host_.SettingsChangedCount(), 0);
}

TEST_F(ConsoleTest, FiveFailedLoginsInAMinuteBlockLoginsForAMinute) {
    ConsoleClient client = Client();
    for (int i = 0; i < 4; ++i) {
        // Failures fall at 0, 10, 20 and 30 seconds, and the fifth at 40, all inside one minute.
        EXPECT_EQ(client.Login(QStringLiteral("guess %1").arg(i)).status, 401);
        clock_.Advance(10s);
    }
    EXPECT_EQ(client.Login(QStringLiteral("guess 5")).status, 401);  // the fifth within 60 s
    const Reply blocked = client.Login(kTestPassword);
    EXPECT_EQ(blocked.status, 429);
    // The block is counted from the fifth failure, so the full 60 seconds remain at that moment,
    // even for the right password.
    EXPECT_EQ(blocked.Header("Retry-After"), "60");
    EXPECT_EQ(MissingSecurityHeaders(blocked), QString());
    clock_.Advance(59s);
    EXPECT_EQ(client.Login(kTestPassword).status, 429);
    clock_.Advance(1s);
    // At exactly 60 seconds the block is over, and the right password logs in.
    EXPECT_EQ(client.Login(kTestPassword).status, 200);
}

TEST_F(ConsoleTest, FailuresSpreadOverMoreThanAMinuteDoNotBlock) {
    ConsoleClient client = Client();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(client.Login(QStringLiteral("guess %1").arg(i)).status, 401) << i;
        // Failures fall at 0, 15, 30, 45, 60 and 75 seconds. The fifth comes exactly 60 seconds
        // after the first, which then no longer counts, so five never fall inside one minute.
        clock_.Advance(15s);  // at most four failures lie within any minute
    }
    EXPECT_EQ(client.Login(kTestPassword).status, 200);
}

TEST_F(ConsoleTest, ASessionEndsAfterTwelveIdleHours) {
    auto client = LoggedIn();
    // Each request restarts the idle time, so two gaps just under twelve hours keep the session
    // alive, and a full twelve hours without a request ends it.
    clock_.Advance(12h - 1s);
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/status")).status, 200);  // idle time starts again
    clock_.Advance(12h - 1s);
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/status")).status, 200);
    clock_.Advance(12h);
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/status")).status, 401);
    clock_.Advance(-12h);  // an ended session stays ended
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/status")).status, 401);
}

TEST_F(ConsoleTest, StateChangesNeedTheSessionsOwnCsrfToken) {
    auto client = LoggedIn();
    auto other = LoggedIn();
    const QByteArray own = client->csrfToken;
    // The wrong tokens are none at all, one of the right length with wrong content, the right one
    // missing its last character, and a valid token from another session. Each gets 403, and the
    // host is never asked.
    const QByteArray cases[] = {QByteArray(), QByteArray(43, 'x'), own.left(42), other->csrfToken};
    for (const QByteArray& token : cases) {
        client->csrfToken = token;
        const Reply refused =
            client->Send("POST", QStringLiteral("/api/v1/monitoring"), kMonitoringOff);
        EXPECT_EQ(refused.status, 403) << token.toStdString();
    }
    EXPECT_EQ(host_.MonitoringCalls(), 0);
    EXPECT_TRUE(host_.IsMonitoring());

    client->csrfToken.clear();  // reading needs no token
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/status")).status, 200);
    client->csrfToken = own;
    const Reply done = client->Send("POST", QStringLiteral("/api/v1/monitoring"), kMonitoringOff);
    EXPECT_EQ(done.status, 200);
    EXPECT_FALSE(host_.IsMonitoring());
    EXPECT_EQ(done.Json().value("monitoring"), false);
}

TEST_F(ConsoleTest, ANewPasswordEndsEverySession) {
    auto client = LoggedIn();
    // Writing a new password file while the console runs is enough: the old session then gets 401,
    // and the old password no longer logs in.
    ASSERT_TRUE(StoreWebPassword(QByteArray("another password"),
                                 sandbox_.File(QStringLiteral("web_password")))
                    .isEmpty());
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/status")).status, 401);
    EXPECT_EQ(client->Login(kTestPassword).status, 401);
    EXPECT_EQ(client->Login(QStringLiteral("another password")).status, 200);
}

TEST_F(ConsoleTest, MonitoringSwitchesThroughTheProgramAndReportsItsRefusal) {
    auto client = LoggedIn();
    host_.RefuseMonitoring(QStringLiteral("no monitored folder"));
    // With a refusal set, the host's text comes back as a 409 error. The malformed on value below
    // is refused with 400 without a second host call, so the count stays at 1.
    const Reply refused =
        client->Send("POST", QStringLiteral("/api/v1/monitoring"), kMonitoringOff);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.Json().value("error").toString(), QStringLiteral("no monitored folder"));
    const Reply bad = client->Send("POST", QStringLiteral("/api/v1/monitoring"), R"({"on":"no"})");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(host_.MonitoringCalls(), 1);
}

TEST_F(ConsoleTest, EveryAnswerCarriesTheSecurityHeaders) {
    auto client = LoggedIn();
    auto noCsrf = LoggedIn();
    noCsrf->csrfToken.clear();
    ConsoleClient nobody = Client();
    // One answer for each status the console gives, from both the page and the API, including 405
    // for a method the status path does not take. Each must carry the security headers and
    // no-store caching.
    const std::pair<int, Reply> answers[] = {
        {200, client->Get(QStringLiteral("/"))},
        {200, client->Get(QStringLiteral("/api/v1/status"))},
        {400, client->Get(QStringLiteral("/api/v1/log?limit=0"))},
        {401, nobody.Get(QStringLiteral("/api/v1/status"))},
        {403, noCsrf->Send("POST", QStringLiteral("/api/v1/monitoring"), kMonitoringOff)},
        {404, client->Get(QStringLiteral("/api/v1/nothing"))},
        {404, client->Get(QStringLiteral("/nothing.html"))},
        {405, client->Send("PATCH", QStringLiteral("/api/v1/status"))},
    };
    for (const auto& [status, reply] : answers) {
        EXPECT_EQ(reply.status, status) << reply.body.toStdString();
        EXPECT_EQ(MissingSecurityHeaders(reply), QString()) << status;
        EXPECT_EQ(reply.Header("Cache-Control"), "no-store") << status;
    }
}
