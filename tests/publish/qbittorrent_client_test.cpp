// QbittorrentClient against a real qbittorrent-nox on loopback (seeding_test_support.h).

#include "seeding_test_support.h"

#include "common/http_test_server.h"
#include "publish/confirm_seeding.h"
#include "publish/qbittorrent_client.h"
#include "publish/seeding_client_factory.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

SeedingClientConfig ConfigFor(const QString& url, const QString& password) {
    SeedingClientConfig config;
    config.kind = SeedingClientKind::kQbittorrent;
    config.url = url;
    config.user = QString::fromLatin1(TestQbittorrent::kUser);
    config.password = password;
    return config;
}

class QbittorrentClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!qbittorrent_.Start(sandbox_, why)) GTEST_SKIP() << why.toStdString();
        config_ = ConfigFor(qbittorrent_.Url(), QString::fromLatin1(TestQbittorrent::kPassword));
    }

    QJsonArray Torrents(const QByteArray& hash = QByteArray()) const {
        const QString query = hash.isEmpty() ? QString() : "?hashes=" + QString::fromLatin1(hash);
        return QJsonDocument::fromJson(qbittorrent_.Get("/api/v2/torrents/info" + query)).array();
    }

    Sandbox sandbox_;
    TestQbittorrent qbittorrent_;
    SeedingClientConfig config_;
};

TEST_F(QbittorrentClientTest, ReleaseIsSeededFromWhereItLiesInItsCategoryWithItsTags) {
    // The profile took: peers only on loopback, nothing that looks for peers elsewhere.
    const QJsonObject preferences =
        QJsonDocument::fromJson(qbittorrent_.Get("/api/v2/app/preferences")).object();
    for (const char* off :
         {"dht", "pex", "lsd", "upnp", "resolve_peer_countries", "bypass_local_auth"})
        EXPECT_FALSE(preferences.value(off).toBool(true)) << off;
    EXPECT_EQ(preferences.value("bittorrent_protocol").toInt(), 1) << "1 is TCP only, no uTP";
    EXPECT_EQ(preferences.value("current_interface_address").toString(), "127.0.0.1");

    const TestRelease release =
        MakeTestRelease(sandbox_, QStringLiteral("影片.2026 [x]"), 3 * 1024 * 1024 + 5, 11);
    ASSERT_FALSE(release.torrent.isEmpty());
    QByteArray ini = DocumentedExample("Kind=qbittorrent");
    ASSERT_TRUE(ini.contains("Url=http://127.0.0.1:8080\n"));
    ini.replace("http://127.0.0.1:8080", qbittorrent_.Url().toUtf8());
    sandbox_.Write("tesspar.ini", ini);
    WritePasswordFile(sandbox_, "qbittorrent.pw", TestQbittorrent::kPassword);
    const SeedingClientConfig config = ReadSeedingClientConfig();
    ASSERT_EQ(config.status, 1) << config.message.toStdString();
    const std::unique_ptr<SeedingClient> made = MakeSeedingClient(config);
    ASSERT_NE(dynamic_cast<QbittorrentClient*>(made.get()), nullptr);
    SeedingClient& client = *made;

    const AddResult added = client.Add(release.torrent, release.content, {});
    ASSERT_EQ(added.status, AddResult::Status::kAdded) << added.message.toStdString();
    EXPECT_EQ(added.infoHashV1Hex, release.infoHash);

    const ConfirmResult confirmed =
        ConfirmUntilSeeding(client, added.infoHashV1Hex, 30s, 100ms, {});
    ASSERT_EQ(confirmed.status, ConfirmResult::Status::kConfirmed)
        << confirmed.message.toStdString();
    EXPECT_EQ(confirmed.progress, 1.0);

    // qBittorrent's own account of it, once it has settled to seeding.
    QByteArray answer;
    for (int i = 0; i < 100; ++i) {
        answer = qbittorrent_.Get("/api/v2/torrents/info?hashes=" +
                                  QString::fromLatin1(release.infoHash));
        const QString state =
            QJsonDocument::fromJson(answer).array().first().toObject().value("state").toString();
        if (state == "stalledUP" || state == "uploading") break;
        QThread::msleep(100);
    }
    std::cout << "qbittorrent-nox torrents/info: " << answer.toStdString() << '\n';
    const QJsonObject torrent = QJsonDocument::fromJson(answer).array().first().toObject();
    EXPECT_EQ(torrent.value("hash").toString().toLatin1(), release.infoHash);
    EXPECT_EQ(QDir(torrent.value("save_path").toString()), QDir(sandbox_.File("releases")));
    EXPECT_EQ(torrent.value("content_path").toString(), release.content);
    EXPECT_EQ(torrent.value("state").toString(), "stalledUP") << "seeding, with no peer about";
    EXPECT_EQ(torrent.value("progress").toDouble(), 1.0);
    EXPECT_EQ(torrent.value("completed").toDouble(), static_cast<double>(release.size));
    EXPECT_EQ(torrent.value("downloaded").toDouble(), 0.0) << "nothing came from elsewhere";
    EXPECT_EQ(torrent.value("category").toString(), "tesspar");
    EXPECT_EQ(torrent.value("tags").toString(), "auto");
    EXPECT_FALSE(torrent.value("auto_tmm").toBool(true));
}

TEST_F(QbittorrentClientTest, SameTorrentTwiceCountsAsAdded) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Twice"), 100000, 12);
    QbittorrentClient client(config_);
    ASSERT_EQ(client.Add(release.torrent, release.content, {}).status, AddResult::Status::kAdded);

    // qBittorrent answers the second upload "Fails.", as it would a torrent it refuses.
    const AddResult second = client.Add(release.torrent, release.content, {});
    EXPECT_EQ(second.status, AddResult::Status::kAlreadyThere) << second.message.toStdString();
    EXPECT_TRUE(second.Added());
    EXPECT_EQ(Torrents().size(), 1);
}

TEST_F(QbittorrentClientTest, WrongPasswordIsRefusedAndNeverShown) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Refused"), 100000, 13);
    const QString wrong = QStringLiteral("not-the-Pa55word");
    QbittorrentClient client(ConfigFor(qbittorrent_.Url(), wrong));

    const AddResult added = client.Add(release.torrent, release.content, {});
    EXPECT_EQ(added.status, AddResult::Status::kAccessDenied);
    const ConfirmResult asked = ConfirmUntilSeeding(client, release.infoHash, 30s, 100ms, {});
    EXPECT_EQ(asked.status, ConfirmResult::Status::kAccessDenied)
        << "a refused login is not tried again";
    for (const QString& message : {added.message, asked.message}) {
        EXPECT_TRUE(message.contains("refused the user or password")) << message.toStdString();
        EXPECT_FALSE(message.contains(wrong)) << message.toStdString();
        EXPECT_FALSE(message.contains(TestQbittorrent::kPassword)) << message.toStdString();
    }
    EXPECT_TRUE(Torrents().isEmpty());
}

TEST_F(QbittorrentClientTest, PausedAndSkipCheckTakeEffect) {
    struct Case {
        const char* name;
        bool paused;
        bool skipCheck;
        ConfirmResult::Status expected;
        const char* state;
        double progress;
    };
    // qBittorrent does not check a torrent added paused: unless the check is skipped, it lies
    // paused at 0% and is never confirmed.
    const Case cases[] = {
        {"skip check", false, true, ConfirmResult::Status::kConfirmed, "stalledUP", 1.0},
        {"paused, check skipped", true, true, ConfirmResult::Status::kConfirmed, "pausedUP", 1.0},
        {"paused, not checked", true, false, ConfirmResult::Status::kTimedOut, "pausedDL", 0.0},
    };
    int seed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestRelease release =
            MakeTestRelease(sandbox_, QString::fromLatin1(c.name), 200000, ++seed);
        config_.paused = c.paused;
        config_.skipCheck = c.skipCheck;
        QbittorrentClient client(config_);
        ASSERT_EQ(client.Add(release.torrent, release.content, {}).status,
                  AddResult::Status::kAdded);
        ConfirmResult asked;
        // Loading its state first ("checkingResumeData"), then the state the options lead to.
        for (int i = 0; i < 50 && asked.state != c.state; ++i) {
            asked = ConfirmUntilSeeding(client, release.infoHash, 1s, 100ms, {});
            QThread::msleep(100);
        }
        EXPECT_EQ(asked.status, c.expected) << asked.message.toStdString();
        EXPECT_EQ(asked.state, c.state);
        EXPECT_EQ(asked.progress, c.progress);
    }
}

TEST_F(QbittorrentClientTest, DamagedContentIsNeverConfirmed) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Damaged"), 300000, 31);
    sandbox_.Write(QStringLiteral("releases/Damaged/data.bin"), QByteArray(300000, 'z'));
    QbittorrentClient client(config_);
    ASSERT_EQ(client.Add(release.torrent, release.content, {}).status, AddResult::Status::kAdded);

    const ConfirmResult asked = ConfirmUntilSeeding(client, release.infoHash, 2s, 50ms, {});
    EXPECT_EQ(asked.status, ConfirmResult::Status::kTimedOut) << asked.message.toStdString();
    EXPECT_LT(asked.progress, 1.0);
}

// A restarted qBittorrent no longer knows the client's session: it answers 403, and the client
// logs in again.
TEST_F(QbittorrentClientTest, ExpiredSessionLogsInAgain) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Restarted"), 100000, 30);
    QbittorrentClient client(config_);
    ASSERT_EQ(client.Add(release.torrent, release.content, {}).status, AddResult::Status::kAdded);
    ASSERT_EQ(ConfirmUntilSeeding(client, release.infoHash, 30s, 100ms, {}).status,
              ConfirmResult::Status::kConfirmed);

    ASSERT_TRUE(qbittorrent_.Restart());
    const ConfirmResult again = ConfirmUntilSeeding(client, release.infoHash, 30s, 100ms, {});
    EXPECT_EQ(again.status, ConfirmResult::Status::kConfirmed) << again.message.toStdString();
}

TEST(QbittorrentClientOfflineTest, ClientNotRunningIsUnreachable) {
    Sandbox sandbox;
    const TestRelease release = MakeTestRelease(sandbox, QStringLiteral("Offline"), 1000, 40);
    QbittorrentClient client(
        ConfigFor(QStringLiteral("http://127.0.0.1:%1").arg(HttpTestServer::ClosedPort()), "pw"));
    const AddResult added = client.Add(release.torrent, release.content, {});
    EXPECT_EQ(added.status, AddResult::Status::kUnreachable);
    EXPECT_TRUE(added.message.contains("does not answer")) << added.message.toStdString();
    EXPECT_EQ(client.Confirm(release.infoHash, {}).status, ConfirmResult::Status::kUnreachable);
}

}  // namespace
