// The notifications of a running program, as a webhook receiver gets them: the start, a release
// published with each site's result, and the stop, while a second receiver that is down (nothing
// listens on its port) costs publishing nothing and is only logged.
#include "common/http_test_server.h"
#include "upload_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <iostream>

namespace {

// A port nothing listens on: taken from the system, then given back.
int ClosedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Every event the receiver got, one object each, whether it came alone or in a batch.
QList<QJsonObject> ReceivedEvents(const HttpTestServer& receiver) {
    QList<QJsonObject> events;
    for (const TestRequest& request : receiver.Requests()) {
        const QJsonObject document = QJsonDocument::fromJson(request.body).object();
        if (document.contains(QStringLiteral("events"))) {
            for (const QJsonValue& event : document.value(QStringLiteral("events")).toArray())
                events.append(event.toObject());
        } else if (!document.isEmpty()) {
            events.append(document);
        }
    }
    return events;
}

class NotificationsTest : public UploadTest {};

TEST_F(NotificationsTest, AWebhookHearsTheStartTheReleaseAndTheStopWhileADeadReceiverCostsNothing) {
    HttpTestServer receiver;
    const int deadPort = ClosedPort();
    ASSERT_NE(deadPort, 0);
    const QStringList siteNames = {QStringLiteral("alpha"), QStringLiteral("beta")};
    ProgramSetup setup = WatchingSetup(siteNames);
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("ReadinessPauseSeconds=1"),
                                        QStringLiteral("[Notify]"),
                                        QStringLiteral("Webhook=http://127.0.0.1:%1/hook").arg(receiver.Port()),
                                        QStringLiteral("Webhook=http://127.0.0.1:%1/down").arg(deadPort)}));
    ASSERT_TRUE(StartWatching());
    const QString content = CopyTo() + QStringLiteral("/heard");
    Drop(QStringLiteral("heard.bin"), QByteArray(70000, 'h'));
    // The dead receiver does not hold the release up: the usual time for an upload is enough.
    ASSERT_TRUE(Await([&] { return AllPublished({content}, siteNames); }, 60000));
    // Events are gathered for a minute before they go out; the exit sends what waits at once.
    EXPECT_TRUE(TerminatesCleanly(20000));

    QMap<QString, QJsonObject> byKind;
    for (const QJsonObject& event : ReceivedEvents(receiver))
        byKind.insert(event.value(QStringLiteral("kind")).toString(), event);
    EXPECT_TRUE(byKind.contains(QStringLiteral("program-started"))) << byKind.keys().join(' ').toStdString();
    EXPECT_TRUE(byKind.contains(QStringLiteral("program-stopped"))) << byKind.keys().join(' ').toStdString();
    ASSERT_TRUE(byKind.contains(QStringLiteral("release-published"))) << byKind.keys().join(' ').toStdString();
    const QJsonObject published = byKind.value(QStringLiteral("release-published"));
    std::cout << "release-published as received: "
              << QJsonDocument(published).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    EXPECT_EQ(published.value(QStringLiteral("release")).toString(), content);
    EXPECT_FALSE(published.value(QStringLiteral("time")).toString().isEmpty());
    const QJsonArray sites = published.value(QStringLiteral("sites")).toArray();
    ASSERT_EQ(sites.size(), siteNames.size());
    for (const QJsonValue& site : sites) {
        EXPECT_FALSE(site.toObject().value(QStringLiteral("site")).toString().isEmpty());
        EXPECT_EQ(site.toObject().value(QStringLiteral("result")).toString(), QStringLiteral("published"));
    }
    for (const TestRequest& request : receiver.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/hook");
        EXPECT_TRUE(request.Header("Content-Type").startsWith("application/json"));
    }
    EXPECT_TRUE(home.Logged(QStringLiteral("Notifier:not sent to")));
    ExpectOneTorrentAndOnePostEach({QStringLiteral("heard.bin.torrent")}, {QStringLiteral("heard.bin")},
                                   {content}, siteNames);
}

}  // namespace
