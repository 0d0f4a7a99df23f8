// TransmissionRpcClient against a real transmission-daemon on loopback (seeding_test_support.h).

#include "seeding_test_support.h"

#include "common/http_test_server.h"
#include "publish/confirm_seeding.h"
#include "publish/seeding_client_factory.h"
#include "publish/transmission_rpc_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

// A Transmission config with the test daemon's user; the URL and password are parameters so tests
// can point at a closed port or send a wrong password.
SeedingClientConfig ConfigFor(const QString& url, const QString& password) {
    SeedingClientConfig config;
    config.kind = SeedingClientKind::kTransmission;
    config.url = url;
    config.user = QString::fromLatin1(TestTransmission::kUser);
    config.password = password;
    return config;
}

// The torrent-get fields read back from the daemon, status and labels included.
const QJsonArray kFields{"hashString",   "name",        "status", "percentDone", "haveValid",
                         "sizeWhenDone", "downloadDir", "labels", "error",       "errorString"};

class TransmissionRpcClientTest : public ::testing::Test {
protected:
    // Without a daemon the tests are skipped, with the reason shown.
    void SetUp() override {
        QString why;
        if (!daemon_.Start(sandbox_, why)) GTEST_SKIP() << why.toStdString();
        config_ = ConfigFor(daemon_.Url(), QString::fromLatin1(TestTransmission::kPassword));
    }

    // All torrents the daemon holds, asked by RPC directly instead of through the client under
    // test, so counts are the daemon's own.
    QJsonArray Torrents() const {
        return daemon_.Rpc("torrent-get", {{"fields", kFields}})
            .value("arguments")
            .toObject()
            .value("torrents")
            .toArray();
    }

    Sandbox sandbox_;
    TestTransmission daemon_;
    SeedingClientConfig config_;
};

// Follows the full path: the documented example settings, the factory, Add, confirmation, then the
// daemon's own record of the torrent and a restart.
TEST_F(TransmissionRpcClientTest, ReleaseIsSeededFromWhereItLiesWithItsLabels) {
    const TestRelease release =
        MakeTestRelease(sandbox_, QStringLiteral("影片.2026 [x]"), 3 * 1024 * 1024 + 5, 1);
    ASSERT_FALSE(release.torrent.isEmpty());
    // The settings of the documented example, with this daemon's address and password.
    QByteArray ini = DocumentedExample("Kind=transmission");
    // Guards the replace below: if the documented URL changed, the replace would do nothing and
    // the client would be pointed at port 9091 instead of this daemon.
    ASSERT_TRUE(ini.contains("Url=http://127.0.0.1:9091/transmission/rpc\n"));
    ini.replace("http://127.0.0.1:9091/transmission/rpc", daemon_.Url().toUtf8());
    sandbox_.Write("tesspar.ini", ini);
    WritePasswordFile(sandbox_, "transmission.pw", TestTransmission::kPassword);
    const SeedingClientConfig config = ReadSeedingClientConfig();
    // Any status but 1 stops here and shows the config's message.
    ASSERT_EQ(config.status, 1) << config.message.toStdString();
    EXPECT_EQ(config.labels, QStringList({"tesspar", "auto"}));
    const std::unique_ptr<SeedingClient> made = MakeSeedingClient(config);
    // The factory must pick the Transmission client for Kind=transmission.
    ASSERT_NE(dynamic_cast<TransmissionRpcClient*>(made.get()), nullptr);
    SeedingClient& client = *made;

    const AddResult added = client.Add(release.torrent, release.content, {});
    ASSERT_EQ(added.status, AddResult::Status::kAdded) << added.message.toStdString();
    EXPECT_EQ(added.infoHashV1Hex, release.infoHash);

    // Asks every 100ms for at most 30s.
    const ConfirmResult confirmed =
        ConfirmUntilSeeding(client, added.infoHashV1Hex, 30s, 100ms, {});
    ASSERT_EQ(confirmed.status, ConfirmResult::Status::kConfirmed)
        << confirmed.message.toStdString();
    // Checked to the last piece, or already seeding.
    EXPECT_TRUE(confirmed.state == "checking" || confirmed.state == "seeding")
        << confirmed.state.toStdString();
    EXPECT_EQ(confirmed.progress, 1.0);

    // The daemon's own account of it, once the check has ended.
    QJsonObject answer;
    // Polls up to 100 times, 100ms apart (about 10s), until status 6; the checks below run on the
    // last answer whether or not it came.
    for (int i = 0; i < 100; ++i) {
        answer = daemon_.Rpc(
            "torrent-get",
            {{"ids", QJsonArray{QString::fromLatin1(release.infoHash)}}, {"fields", kFields}});
        const QJsonArray torrents =
            answer.value("arguments").toObject().value("torrents").toArray();
        if (torrents.first().toObject().value("status").toInt() == 6) break;
        QThread::msleep(100);
    }
    // Printed so a failing run shows the daemon's full answer; the output is not checked.
    std::cout << "transmission-daemon torrent-get: "
              << QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString() << '\n';
    const QJsonObject torrent =
        answer.value("arguments").toObject().value("torrents").toArray().first().toObject();
    EXPECT_EQ(torrent.value("hashString").toString().toLatin1(), release.infoHash);
    // The download folder is the sandbox's releases folder where the content already lies, so the
    // torrent is seeded in place.
    EXPECT_EQ(torrent.value("downloadDir").toString(), sandbox_.File("releases"));
    EXPECT_EQ(torrent.value("status").toInt(), 6) << "6 is seeding";
    EXPECT_EQ(torrent.value("percentDone").toDouble(), 1.0);
    // haveValid equal to the full size means every byte was verified from the existing content.
    EXPECT_EQ(torrent.value("haveValid").toDouble(), static_cast<double>(release.size));
    EXPECT_EQ(torrent.value("sizeWhenDone").toDouble(), static_cast<double>(release.size));
    EXPECT_EQ(torrent.value("labels").toArray(), QJsonArray({"tesspar", "auto"}));

    // A restarted daemon hands out a new session id: the client takes it from the 409 and goes on.
    ASSERT_TRUE(daemon_.Restart());
    // The same client object is used after the restart, so the session id it kept from before must
    // be replaced from the 409.
    const ConfirmResult again = ConfirmUntilSeeding(client, added.infoHashV1Hex, 30s, 100ms, {});
    EXPECT_EQ(again.status, ConfirmResult::Status::kConfirmed) << again.message.toStdString();
}

// Adding a torrent the daemon already holds gives kAlreadyThere, which Added() still counts as
// success, with the same info hash, and the daemon keeps one copy.
TEST_F(TransmissionRpcClientTest, SameTorrentTwiceCountsAsAdded) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Twice"), 100000, 2);
    TransmissionRpcClient client(config_);
    ASSERT_EQ(client.Add(release.torrent, release.content, {}).status, AddResult::Status::kAdded);

    const AddResult second = client.Add(release.torrent, release.content, {});
    EXPECT_EQ(second.status, AddResult::Status::kAlreadyThere) << second.message.toStdString();
    EXPECT_TRUE(second.Added());
    EXPECT_EQ(second.infoHashV1Hex, release.infoHash);
    EXPECT_EQ(Torrents().size(), 1);
}

// A wrong password gives kAccessDenied for Add and for ConfirmUntilSeeding; both messages carry
// the 401 status and neither password.
TEST_F(TransmissionRpcClientTest, WrongPasswordIsRefusedAndNeverShown) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Refused"), 100000, 3);
    const QString wrong = QStringLiteral("not-the-Pa55word");
    TransmissionRpcClient client(ConfigFor(daemon_.Url(), wrong));

    const AddResult added = client.Add(release.torrent, release.content, {});
    EXPECT_EQ(added.status, AddResult::Status::kAccessDenied);
    const ConfirmResult asked = ConfirmUntilSeeding(client, release.infoHash, 30s, 100ms, {});
    EXPECT_EQ(asked.status, ConfirmResult::Status::kAccessDenied)
        << "a refused login is not asked again";
    for (const QString& message : {added.message, asked.message}) {
        EXPECT_TRUE(message.contains("401")) << message.toStdString();
        EXPECT_FALSE(message.contains(wrong)) << message.toStdString();
        EXPECT_FALSE(message.contains(TestTransmission::kPassword)) << message.toStdString();
    }
    // Nothing was added under the refused login.
    EXPECT_TRUE(Torrents().isEmpty());
}

// With paused set, a stopped torrent checked to 100% counts as confirmed; polled up to 300 times
// 100ms apart (about 30s) until Transmission reports stopped.
TEST_F(TransmissionRpcClientTest, PausedReleaseIsConfirmedOnceCheckedWhenPausedWasAsked) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Paused"), 200000, 4);
    config_.paused = true;
    TransmissionRpcClient client(config_);
    ASSERT_EQ(client.Add(release.torrent, release.content, {}).status, AddResult::Status::kAdded);

    // Transmission checks a torrent added paused, then leaves it stopped.
    ConfirmResult confirmed;
    for (int i = 0; i < 300 && confirmed.state != "stopped"; ++i) {
        confirmed = client.Confirm(release.infoHash, {});
        QThread::msleep(100);
    }
    EXPECT_EQ(confirmed.status, ConfirmResult::Status::kConfirmed)
        << confirmed.message.toStdString();
    EXPECT_EQ(confirmed.state, "stopped");
    EXPECT_EQ(confirmed.progress, 1.0);
    // The same stopped torrent is not seeding for a client that was to start it.
    config_.paused = false;
    // A new client from the same config without paused reads the same stopped torrent as not yet
    // seeding.
    EXPECT_EQ(TransmissionRpcClient(config_).Confirm(release.infoHash, {}).status,
              ConfirmResult::Status::kNotYet);
}

// Content overwritten with 300000 'z' bytes keeps its size but fails the check, so confirmation
// times out after 2s with progress below 1 and a message naming the release.
TEST_F(TransmissionRpcClientTest, DamagedContentIsNeverConfirmed) {
    const TestRelease release = MakeTestRelease(sandbox_, QStringLiteral("Damaged"), 300000, 7);
    sandbox_.Write(QStringLiteral("releases/Damaged/data.bin"), QByteArray(300000, 'z'));
    TransmissionRpcClient client(config_);
    ASSERT_EQ(client.Add(release.torrent, release.content, {}).status, AddResult::Status::kAdded);

    const ConfirmResult asked = ConfirmUntilSeeding(client, release.infoHash, 2s, 100ms, {});
    EXPECT_EQ(asked.status, ConfirmResult::Status::kTimedOut) << asked.message.toStdString();
    EXPECT_LT(asked.progress, 1.0);
    EXPECT_TRUE(asked.message.contains("Damaged")) << asked.message.toStdString();
}

// Nothing listens: the call fails at once as unreachable, and confirmation keeps asking only until
// its time is over.
TEST(TransmissionRpcClientOfflineTest, ClientNotRunningIsUnreachable) {
    Sandbox sandbox;
    const TestRelease release = MakeTestRelease(sandbox, QStringLiteral("Offline"), 1000, 5);
    TransmissionRpcClient client(ConfigFor(
        QStringLiteral("http://127.0.0.1:%1/transmission/rpc").arg(HttpTestServer::ClosedPort()),
        "pw"));
    const AddResult added = client.Add(release.torrent, release.content, {});
    EXPECT_EQ(added.status, AddResult::Status::kUnreachable);
    EXPECT_TRUE(added.message.contains("does not answer")) << added.message.toStdString();

    const auto start = std::chrono::steady_clock::now();
    // A 500ms limit; the 5s bound below checks the failed calls end quickly rather than hanging.
    const ConfirmResult asked = ConfirmUntilSeeding(client, release.infoHash, 500ms, 100ms, {});
    EXPECT_EQ(asked.status, ConfirmResult::Status::kTimedOut);
    EXPECT_TRUE(asked.message.contains("unreachable")) << asked.message.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// A release that cannot be seeded where it lies is refused before the client is called (there is
// no client at this address to call).
TEST(TransmissionRpcClientOfflineTest, ReleaseThatWouldBeDownloadedAgainIsRefused) {
    Sandbox sandbox;
    const TestRelease release = MakeTestRelease(sandbox, QStringLiteral("Named"), 1000, 6);
    sandbox.Write(QStringLiteral("releases/Other/data.bin"), "x");
    // A dictionary whose info is an integer instead of a dictionary.
    const QString garbage = sandbox.Write(QStringLiteral("garbage.torrent"), "d4:infoi1ee");
    struct Case {
        const char* name;
        QString torrent;
        QString content;
    };
    // Each case must give kBadTorrent with a message: a torrent that is not one, a missing
    // .torrent, missing content, and content in a folder named other than the torrent's "Named",
    // which would be downloaded anew instead of seeded.
    const Case cases[] = {
        {"not a torrent", garbage, release.content},
        {"no such torrent file", sandbox.File("missing.torrent"), release.content},
        {"content missing", release.torrent, sandbox.File("releases/Gone")},
        {"content under another name", release.torrent, sandbox.File("releases/Other")},
    };
    // Any call to this address would fail as unreachable, so getting kBadTorrent shows the refusal
    // comes first.
    TransmissionRpcClient client(
        ConfigFor(QStringLiteral("http://127.0.0.1:%1/").arg(HttpTestServer::ClosedPort()), "pw"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AddResult added = client.Add(c.torrent, c.content, {});
        EXPECT_EQ(added.status, AddResult::Status::kBadTorrent) << added.message.toStdString();
        EXPECT_FALSE(added.message.isEmpty());
    }
}

}  // namespace
