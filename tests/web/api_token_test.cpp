/*
 * Tests API tokens through the web console and also directly through ApiTokens. A logged-in
 * operator makes a token, which appears only in the reply that creates it and is kept out of the
 * owner-only web_tokens file. The token then works as a bearer token without CSRF, is refused for
 * token management and logout, survives a console restart and stops working once revoked. The
 * direct tests check name rules, exact matching and that a damaged file line is skipped on load.
 */
#include "console_fixture.h"

#include "web/api_tokens.h"

#include <QFile>
#include <QJsonArray>

TEST_F(ConsoleTest, ATokenIsShownOnceWorksWithoutCsrfAndStopsWorkingWhenRevoked) {
    auto operatorClient = LoggedIn();
    const Reply made = operatorClient->Post(QStringLiteral("/api/v1/tokens"),
                                            QJsonObject{{"name", "backup script"}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const QByteArray token = made.Json().value("token").toString().toLatin1();
    const QString id = made.Json().value("id").toString();
    EXPECT_TRUE(token.startsWith("tsp_"));
    // The id has 16 characters, the same length as the unknown id tried in the 404 case below.
    EXPECT_EQ(id.size(), 16);

    // Listed by name and id only; the file keeps no copy of the token either.
    const Reply listed = operatorClient->Get(QStringLiteral("/api/v1/tokens"));
    const QJsonArray tokens = listed.Json().value("tokens").toArray();
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens.at(0).toObject().value("name").toString(), QStringLiteral("backup script"));
    EXPECT_FALSE(listed.body.contains(token));
    EXPECT_FALSE(tokens.at(0).toObject().contains("token"));
    const QString file = sandbox_.File(QStringLiteral("web_tokens"));
    // Only the owner may read and write; the user bits appear too because the test user owns the
    // file.
    EXPECT_EQ(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Checking the token without its "tsp_" prefix also catches the secret being stored with the
    // prefix removed.
    EXPECT_FALSE(sandbox_.Read(file).contains(token.mid(4)));

    {
        // A fresh client with no cookie or CSRF token, only the bearer token, so these requests
        // show the token works alone.
        ConsoleClient script = Client();
        script.bearerToken = token;
        EXPECT_EQ(script.Get(QStringLiteral("/api/v1/status")).status, 200);
        // A token changes state without a CSRF token: no browser sends it by itself.
        EXPECT_EQ(
            script.Send("POST", QStringLiteral("/api/v1/monitoring"), R"({"on":false})").status,
            200);
        // The POST above turned monitoring off in the host.
        EXPECT_FALSE(host_.IsMonitoring());
        const Reply session = script.Get(QStringLiteral("/api/v1/session"));
        EXPECT_EQ(session.Json().value("via").toString(), QStringLiteral("token"));
        EXPECT_FALSE(session.Json().contains("csrfToken"));
        // A token cannot make, list or revoke tokens, nor log out.
        EXPECT_EQ(
            script.Post(QStringLiteral("/api/v1/tokens"), QJsonObject{{"name", "more"}}).status,
            403);
        EXPECT_EQ(script.Get(QStringLiteral("/api/v1/tokens")).status, 403);
        EXPECT_EQ(script.Delete(QStringLiteral("/api/v1/tokens?id=") + id).status, 403);
        EXPECT_EQ(script.Post(QStringLiteral("/api/v1/logout"), {}).status, 403);
    }

    // Tokens survive a restart of the console. (No connection is left open to hold up its stop.)
    operatorClient.reset();
    // StartConsole replaces the console on the same sandbox, so the token can only work again if
    // it was loaded from the file.
    StartConsole();
    // The clients are made again from the new console's URL, since port 0 lets each start choose
    // its own port.
    operatorClient = LoggedIn();
    ConsoleClient restarted = Client();
    restarted.bearerToken = token;
    EXPECT_EQ(restarted.Get(QStringLiteral("/api/v1/status")).status, 200);

    // Revoking takes effect at once: the same token now gets 401, and revoking the same id again
    // gets 404.
    EXPECT_EQ(operatorClient->Delete(QStringLiteral("/api/v1/tokens?id=") + id).status, 200);
    EXPECT_EQ(restarted.Get(QStringLiteral("/api/v1/status")).status, 401);
    EXPECT_EQ(operatorClient->Delete(QStringLiteral("/api/v1/tokens?id=") + id).status, 404);
    EXPECT_TRUE(operatorClient->Get(QStringLiteral("/api/v1/tokens"))
                    .Json()
                    .value("tokens")
                    .toArray()
                    .isEmpty());
}

// Each body is rejected with 400: a missing, empty, blank, tab-holding, 65-character or non-string
// name, or an extra field. None of them creates the tokens file. A delete with no id gets 400, and
// an unknown but well-formed id gets 404.
TEST_F(ConsoleTest, TokenNamesAndRevocationsAreChecked) {
    auto client = LoggedIn();
    const QJsonObject badBodies[] = {
        {},
        {{"name", ""}},
        {{"name", "   "}},
        {{"name", "tab\there"}},
        {{"name", QString(65, QLatin1Char('n'))}},
        {{"name", 5}},
        {{"name", "ok"}, {"scope", "all"}},
    };
    for (const QJsonObject& body : badBodies) {
        const Reply reply = client->Post(QStringLiteral("/api/v1/tokens"), body);
        EXPECT_EQ(reply.status, 400) << ConsoleClient::Bytes(body).toStdString();
    }
    EXPECT_FALSE(QFile::exists(sandbox_.File(QStringLiteral("web_tokens"))));
    EXPECT_EQ(client->Delete(QStringLiteral("/api/v1/tokens")).status, 400);
    EXPECT_EQ(client->Delete(QStringLiteral("/api/v1/tokens?id=0011223344556677")).status, 404);
}

// Uses ApiTokens on a file directly, without the console.
TEST(ApiTokensTest, OnlyTheExactTokenIsFoundAndADamagedFileLineIsSkipped) {
    Sandbox sandbox;
    const QString path = sandbox.File(QStringLiteral("web_tokens"));
    ApiTokens tokens(path);
    const ApiTokens::Made first = tokens.Make(QStringLiteral("first"));
    const ApiTokens::Made second = tokens.Make(QStringLiteral("second"));
    ASSERT_TRUE(first.error.isEmpty() && second.error.isEmpty());
    EXPECT_EQ(tokens.Find(first.token)->id, first.info.id);
    EXPECT_EQ(tokens.Find(second.token)->id, second.info.id);
    // Changing the last character, dropping the "tsp_" prefix, adding a character or passing
    // nothing must all fail, so a lookup matches only the whole token.
    QByteArray altered = first.token;
    altered[altered.size() - 1] = altered.back() == 'A' ? 'B' : 'A';
    for (const QByteArray& wrong : {altered, first.token.mid(4), first.token + "x", QByteArray()})
        EXPECT_FALSE(tokens.Find(wrong)) << wrong.toStdString();

    // Prepends lines that do not parse, one made of tabs and empty fields. After loading, both
    // good entries remain and the bad lines are skipped.
    QByteArray text = sandbox.Read(path);
    text.prepend("garbage line\n\tx\t\t\n");
    sandbox.Write(QStringLiteral("web_tokens"), text);
    ApiTokens reloaded(path);
    EXPECT_EQ(reloaded.List().size(), 2);
    EXPECT_EQ(reloaded.Find(second.token)->name, QStringLiteral("second"));
}
