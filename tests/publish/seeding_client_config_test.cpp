#include "common/sandbox.h"
#include "publish/command_seeding_client.h"
#include "publish/publish_settings.h"
#include "publish/qbittorrent_client.h"
#include "publish/seeding_client_config.h"
#include "publish/seeding_client_factory.h"
#include "publish/transmission_rpc_client.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr char kSecret[] = "Pa55-secret word";

class SeedingClientConfigTest : public ::testing::Test {
protected:
    SeedingClientConfig Read(const QByteArray& section) {
        sandbox_.Write("tesspar.ini", "[SeedingClient]\n" + section);
        return ReadSeedingClientConfig();
    }
    void WriteSecret(const QString& name, QFile::Permissions permissions) {
        const QString path = sandbox_.Write(name, QByteArray(kSecret) + "\r\nsecond line\n");
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }

    Sandbox sandbox_;
};

TEST_F(SeedingClientConfigTest, UsableSettings) {
    struct Case {
        const char* name;
        QByteArray section;
        SeedingClientKind kind;
        QString url;
        bool paused;
        bool skipCheck;
        QString category;
        QStringList labels;
        std::chrono::seconds confirm;
    };
    const Case cases[] = {
        {"no section: today's command",
         "",
         SeedingClientKind::kCommand,
         "",
         false,
         false,
         "",
         {},
         0s},
        {"transmission with its defaults",
         "Kind=transmission\n",
         SeedingClientKind::kTransmission,
         kDefaultTransmissionUrl,
         false,
         false,
         "",
         {},
         300s},
        {"transmission address without the RPC path",
         "Kind=Transmission\nUrl=http://127.0.0.1:9091/\n",
         SeedingClientKind::kTransmission,
         "http://127.0.0.1:9091/transmission/rpc",
         false,
         false,
         "",
         {},
         300s},
        {"transmission with labels, paused",
         "Kind=transmission\nUrl=https://seedbox:443/rpc\nPaused=1\nLabels= a, b ,,c\n",
         SeedingClientKind::kTransmission,
         "https://seedbox:443/rpc",
         true,
         false,
         "",
         {"a", "b", "c"},
         300s},
        {"qbittorrent with everything",
         "Kind=qbittorrent\nUrl=http://127.0.0.1:8080/"
         "\nCategory=tesspar\nLabels=auto\nSkipCheck=1\nPaused=0\nConfirmSeconds=0\n",
         SeedingClientKind::kQbittorrent,
         "http://127.0.0.1:8080",
         false,
         true,
         "tesspar",
         {"auto"},
         0s},
        {"qbittorrent with its defaults",
         "Kind=QBITTORRENT\nConfirmSeconds=86400\n",
         SeedingClientKind::kQbittorrent,
         kDefaultQbittorrentUrl,
         false,
         false,
         "",
         {},
         86400s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeedingClientConfig config = Read(c.section);
        EXPECT_EQ(config.status, 1) << config.message.toStdString();
        EXPECT_EQ(config.kind, c.kind);
        EXPECT_EQ(config.url, c.url);
        EXPECT_EQ(config.paused, c.paused);
        EXPECT_EQ(config.skipCheck, c.skipCheck);
        EXPECT_EQ(config.category, c.category);
        EXPECT_EQ(config.labels, c.labels);
        EXPECT_EQ(config.confirmTime, c.confirm);
    }
}

TEST_F(SeedingClientConfigTest, CommandKindKeepsTodaysProgramAndArguments) {
    const SeedingClientConfig written =
        Read("Kind=command\nProgram=/usr/bin/transmission-remote\nArguments=-a %2\n");
    EXPECT_EQ(written.status, 1);
    EXPECT_EQ(written.program, "/usr/bin/transmission-remote");
    EXPECT_EQ(written.arguments, "-a %2");
    const SeedingClientConfig defaults = Read("");
    EXPECT_EQ(defaults.program, kDefaultSeedingProgram);
    EXPECT_EQ(defaults.arguments, kDefaultSeedingArguments);
    EXPECT_NE(dynamic_cast<CommandSeedingClient*>(MakeSeedingClient(defaults).get()), nullptr);
}

TEST_F(SeedingClientConfigTest, WrongValuesAreNamed) {
    struct Case {
        const char* name;
        QByteArray section;
        const char* expected;
    };
    const Case cases[] = {
        {"unknown kind", "Kind=deluge\n",
         "Kind=deluge: write command, transmission or qbittorrent"},
        {"paused neither 0 nor 1", "Kind=transmission\nPaused=yes\n", "Paused=yes: write 0 or 1"},
        {"skip check for transmission", "Kind=transmission\nSkipCheck=1\n",
         "SkipCheck=1 is for qbittorrent only"},
        {"category for transmission", "Kind=transmission\nCategory=x\n",
         "Category is for qbittorrent"},
        {"negative confirmation", "Kind=qbittorrent\nConfirmSeconds=-1\n",
         "ConfirmSeconds=-1: write a whole number"},
        {"confirmation not a number", "Kind=qbittorrent\nConfirmSeconds=5m\n",
         "ConfirmSeconds=5m: write a whole number"},
        {"confirmation over a day", "Kind=qbittorrent\nConfirmSeconds=86401\n",
         "ConfirmSeconds=86401"},
        {"not a web address", "Kind=qbittorrent\nUrl=ftp://127.0.0.1/\n",
         "Url: not an http:// or https:// address"},
        {"password in the address", "Kind=qbittorrent\nUrl=http://me:Pa55-secret@127.0.0.1/\n",
         "put the user in User and the password in PasswordFile"},
        {"password file without user", "Kind=qbittorrent\nPasswordFile=private.pw\n",
         "PasswordFile is set but User is empty"},
        {"missing password file", "Kind=qbittorrent\nUser=me\nPasswordFile=nowhere.pw\n",
         "nowhere.pw does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSecret("private.pw", QFile::ReadOwner | QFile::WriteOwner);
        const SeedingClientConfig config = Read(c.section);
        EXPECT_EQ(config.status, 0);
        EXPECT_TRUE(config.message.contains(QLatin1String(c.expected)))
            << config.message.toStdString();
        EXPECT_FALSE(config.message.contains("Pa55")) << config.message.toStdString();
        EXPECT_EQ(MakeSeedingClient(config), nullptr)
            << "nothing is handed to a client set up wrongly";
    }
}

TEST_F(SeedingClientConfigTest, PasswordFileReadableByOthersIsRefused) {
    struct Case {
        const char* name;
        QFile::Permissions permissions;
        bool accepted;
    };
    const Case cases[] = {
        {"owner only", QFile::ReadOwner | QFile::WriteOwner, true},
        {"owner read only", QFile::ReadOwner, true},
        {"group may read", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, false},
        {"anyone may read", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(sandbox_.File("client.pw"));
        WriteSecret("client.pw", c.permissions);
        const SeedingClientConfig config =
            Read("Kind=transmission\nUser=me\nPasswordFile=client.pw\n");
        EXPECT_EQ(config.status, c.accepted ? 1 : 0) << config.message.toStdString();
        EXPECT_FALSE(config.message.contains(kSecret));
        if (c.accepted) {
            EXPECT_EQ(config.password, kSecret) << "the first line, without its line break";
        } else {
            EXPECT_TRUE(config.password.isEmpty());
            EXPECT_TRUE(config.message.contains("may be read by its group or by others"))
                << config.message.toStdString();
            EXPECT_TRUE(config.message.contains(sandbox_.File("client.pw"))) << "names the file";
        }
    }
}

TEST_F(SeedingClientConfigTest, FactoryMakesTheClientOfTheKind) {
    EXPECT_NE(
        dynamic_cast<TransmissionRpcClient*>(MakeSeedingClient(Read("Kind=transmission\n")).get()),
        nullptr);
    EXPECT_NE(dynamic_cast<QbittorrentClient*>(MakeSeedingClient(Read("Kind=qbittorrent\n")).get()),
              nullptr);
}

}  // namespace
