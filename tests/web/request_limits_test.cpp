/*
 * Tests the console's request limits: the body size cap of WebConsole::kLargestBody, and the
 * refusal of unknown paths, methods and query parameters. Each refusal is also checked against the
 * host's SettingsChangedCount, to show that nothing was applied.
 */
#include "console_fixture.h"

#include "data/table_names.h"

TEST_F(ConsoleTest, ABodyOverOneMebibyteIsRefusedUnread) {
    auto client = LoggedIn();
    // A valid change padded with spaces to the size: exactly 1 MiB is read and done.
    const QByteArray change = R"({"promoDir":"/promo"})";
    // Pads the body to exactly kLargestBody bytes; trailing spaces keep it valid JSON, so the 200
    // shows that the limit includes its own size.
    QByteArray body = change + QByteArray(WebConsole::kLargestBody - change.size(), ' ');
    const Reply fits = client->Send("PUT", QStringLiteral("/api/v1/settings/global"), body);
    EXPECT_EQ(fits.status, 200) << fits.body.left(200).toStdString();
    EXPECT_EQ(host_.SettingsChangedCount(), 1);

    // One byte over the limit.
    body.append(' ');
    const Reply tooLarge = client->Send("PUT", QStringLiteral("/api/v1/settings/global"), body);
    EXPECT_EQ(tooLarge.status, 413) << tooLarge.transportError.toStdString();
    EXPECT_EQ(tooLarge.Json().value("error").toString(),
              QStringLiteral("the request body is larger than 1 MiB"));
    EXPECT_EQ(MissingSecurityHeaders(tooLarge), QString());
    // The count is still 1, so the oversized body was not applied.
    EXPECT_EQ(host_.SettingsChangedCount(), 1);
    // The same holds before anyone is logged in.
    EXPECT_EQ(Client().Send("POST", QStringLiteral("/api/v1/login"), body).status, 413);
}

TEST_F(ConsoleTest, UnknownCallsMethodsAndParametersAreRefused) {
    auto client = LoggedIn();
    // Each case gives a method, a path and the expected status: an unknown call, an unknown
    // version or a trailing slash give 404, a wrong method gives 405, and any unknown query
    // parameter, even on a PUT, gives 400.
    const std::tuple<QByteArray, QString, int> cases[] = {
        {"GET", "/api/v1/nothing", 404},
        {"GET", "/api/v2/status", 404},
        {"GET", "/api/v1/status/", 404},
        {"DELETE", "/api/v1/status", 405},
        {"GET", "/api/v1/status?verbose=1", 400},
        {"GET", "/api/v1/settings/global?x=1", 400},
        {"PUT", "/api/v1/settings/options?autoPublish=1", 400},
    };
    for (const auto& [method, path, status] : cases) {
        const Reply reply = client->Send(method, path, "{}");
        EXPECT_EQ(reply.status, status) << method.toStdString() << " " << path.toStdString();
        // Every refusal carries a non-empty JSON error message.
        EXPECT_FALSE(reply.Json().value("error").toString().isEmpty()) << path.toStdString();
    }
    const Reply notAllowed = client->Send("DELETE", QStringLiteral("/api/v1/settings/global"));
    // The 405 answer lists in Allow the methods the path accepts.
    EXPECT_EQ(notAllowed.Header("Allow"), "GET, PUT");
    EXPECT_EQ(host_.SettingsChangedCount(), 0);
    // The autoPublish=1 sent in the query was not applied.
    EXPECT_EQ(host_.GetOptions().autoPublish, 0);
}
