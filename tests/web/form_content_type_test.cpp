// A script that sends its JSON body as `curl -d` does, typed application/x-www-form-urlencoded
// (as in every example of docs/api.md), is answered as one that types it JSON: the server
// library's reading of such a body as form fields must not turn them into query parameters.
#include "console_fixture.h"

TEST_F(ConsoleTest, AJsonBodyTypedAsAFormIsReadAsJsonAndTheQueryComesFromTheUrlAlone) {
    ConsoleClient client = Client();
    client.contentType = "application/x-www-form-urlencoded";
    ASSERT_EQ(client.Login(kTestPassword).status, 200);

    const Reply options = client.Put(QStringLiteral("/api/v1/settings/options"),
                                     QJsonObject{{QStringLiteral("publishInterval"), 45}});
    EXPECT_EQ(options.status, 200) << options.body.toStdString();
    EXPECT_EQ(options.Json().value("publishInterval").toInt(), 45);

    // The domain is the URL's; the body's field is not taken for a second query parameter.
    const Reply site = client.Put(QStringLiteral("/api/v1/settings/sites?domain=a%2Bb.example"),
                                  QJsonObject{{QStringLiteral("account"), QStringLiteral("x")}});
    EXPECT_EQ(site.status, 404) << site.body.toStdString();
    EXPECT_EQ(site.Json().value("error").toString(), QStringLiteral("no site a+b.example"));
}
