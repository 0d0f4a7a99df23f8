#include "config/post_settings.h"
#include "publish/post_title.h"
#include "publish/publish_settings.h"
#include "publish/seeding_client.h"
#include "publish_test_support.h"
#include "support/code_page.h"

#include <QFile>
#include <QThread>

#include <chrono>

namespace {

using std::chrono::milliseconds;

TEST(PublishTitleTest, TitleFromTheTorrentNameOrThePostSettings) {
    struct Case {
        QString torrentPath;
        QString name;
        QString title;
    };
    const Case cases[] = {
        {"/seeds/Movie.Name.2010.torrent", "", "Movie.Name.2010"},
        {"/seeds/NoExtension", "", "NoExtension"},
        {"Bare.torrent", "", "Bare"},
        {"/seeds/Movie.Name.2010.torrent", "中文名", "中文名"},
    };
    for (const Case& c : cases) {
        PostSettings settings;
        settings.name = c.name;
        EXPECT_EQ(PublishTitle(c.torrentPath, settings), c.title) << c.torrentPath.toStdString();
    }
}

TEST(PublishTitleTest, TitleShapedBySiteType) {
    SetCodePage(QStringLiteral("GBK"));
    const QString thirtyChinese = QString(30, QChar(0x4E2D));  // 中, two bytes in GBK
    struct Case {
        const char* what;
        int siteType;
        QString title;
        QString shaped;
    };
    const Case cases[] = {
        {"short title signed", 2, "abc", "abc——Quillory"},
        {"nine characters signed", 2, "123456789", "123456789——Quillory"},
        {"ten characters unsigned", 2, "1234567890", "1234567890"},
        {"long title cut to 25", 2, QString(30, QLatin1Char('x')), QString(25, QLatin1Char('x'))},
        {"cut never splits a surrogate pair", 2, QString(24, QLatin1Char('x')) + QStringLiteral("😀z"),
         QString(24, QLatin1Char('x'))},
        {"30 Chinese characters: first 25", 3, thirtyChinese, thirtyChinese.left(25)},
        {"a half character does not survive", 3, QStringLiteral("a") + thirtyChinese,
         QStringLiteral("a") + thirtyChinese.left(24)},
        {"60 ASCII characters: first 50", 3, QString(60, QLatin1Char('y')), QString(50, QLatin1Char('y'))},
        {"short Discuz title unchanged", 3, "中文 title", "中文 title"},
        {"type 1 unchanged", 1, QString(80, QLatin1Char('z')), QString(80, QLatin1Char('z'))},
        {"type 4 unchanged", 4, "t", "t"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShapeTitle(c.title, c.siteType), c.shaped) << c.what;
}

TEST(SeedingClientTest, ArgumentsAreFilledWordByWord) {
    EXPECT_EQ(SeedingClientArguments(QStringLiteral("/directory \"%1\" \"%2\""),
                                     QStringLiteral("/data/My Release %2"), QStringLiteral("/t/a b.torrent")),
              (QStringList{"/directory", "/data/My Release %2", "/t/a b.torrent"}));
    EXPECT_EQ(SeedingClientArguments(QStringLiteral("--add=%2 -w %1 %3 %4"), QStringLiteral("/d/c/"),
                                     QStringLiteral("/t.torrent")),
              (QStringList{"--add=/t.torrent", "-w", "/d/c/", "/d", "%4"}));
}

// The seeding client's settings reach it as the operator wrote them: quotes group words and go,
// commas, backslashes and '=' stay; a missing section gives the documented default.
TEST(SeedingClientTest, SettingsAreReadAsWritten) {
    const struct {
        const char* ini;
        const char* program;
        QStringList words;
    } rows[] = {
        {"", "C:\\Program Files\\uTorrent\\uTorrent.exe", {"/directory", "/c", "/t.torrent"}},
        {"[SeedingClient]\nArguments=/directory \"%1\" \"%2\"\n", "C:\\Program Files\\uTorrent\\uTorrent.exe",
         {"/directory", "/c", "/t.torrent"}},
        {"[SeedingClient]\r\nProgram=/usr/bin/transmission-remote\r\nArguments=-a %2, -w \"%3\" ; x=y\r\n",
         "/usr/bin/transmission-remote", {"-a", "/t.torrent,", "-w", "/", ";", "x=y"}},
        {"\xEF\xBB\xBF[seedingclient]\nprogram=C:\\a\\b.exe\nArguments=one\nArguments=\"two words\"\n",
         "C:\\a\\b.exe", {"two words"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ini);
        Sandbox box;
        box.Write(QStringLiteral("tesspar.ini"), row.ini);
        const SeedingClientSetting client = ReadSeedingClient();
        EXPECT_EQ(client.program, QString::fromUtf8(row.program));
        EXPECT_EQ(SeedingClientArguments(client.arguments, QStringLiteral("/c"), QStringLiteral("/t.torrent")),
                  row.words);
    }
}

class PublishRecordTest : public PublishTest {
protected:
    void SetUp() override {
        PublishTest::SetUp();
        OpenTestDatabase();
        torrent_ = sandbox_.Write(QStringLiteral("seeds/Movie.Name.2010.torrent"), SmallTorrent("Movie"));
        downBack_ = sandbox_.Write(QStringLiteral("seeds/DownBack/__Movie.Name.2010.torrent"),
                                   SmallTorrent("Movie"));
        content_ = sandbox_.File(QStringLiteral("My Release \"x\" %2"));
    }

    // A script standing in for the seeding client: it appends each of its arguments as a line.
    QString RecordingClient() {
        const QString script = sandbox_.Write(
            QStringLiteral("client.sh"),
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/client.log\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteSettings("[SeedingClient]\nProgram=" + script.toUtf8() + "\nArguments=--seed %1 %2\n");
        return sandbox_.File(QStringLiteral("client.log"));
    }
    static QStringList WaitForLines(const QString& file, int count) {
        for (int i = 0; i < 100; ++i) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
                if (lines.size() >= count) return lines;
            }
            QThread::msleep(50);
        }
        return {};
    }

    QString torrent_;
    QString downBack_;
    QString content_;
};

TEST_F(PublishRecordTest, APublishedReleaseIsRecordedAndSeededOnceForTwoSites) {
    const QString clientLog = RecordingClient();
    options_.autoPublish = 1;

    EXPECT_EQ(publisher_->PublishRecord(content_, torrent_, 7, Site(QStringLiteral("127.0.0.1/a"), 0)), 1);
    EXPECT_EQ(publisher_->PublishRecord(content_, torrent_, 7, Site(QStringLiteral("127.0.0.1/b"), 0)), 1);

    // The client got the content and the DownBack copy, each as one argument, once.
    EXPECT_EQ(WaitForLines(clientLog, 3), (QStringList{"--seed", content_, downBack_}));
    QThread::msleep(200);
    EXPECT_EQ(WaitForLines(clientLog, 3).size(), 3);

    const QStringList lines = LogLines();
    EXPECT_TRUE(HasInOrder(lines, {"修改保存记录: " + content_ + ":" + torrent_ + " 127.0.0.1/a",
                                   "strdd:" + downBack_ + ":sendflag: 1", "准备启动ut", "启动ut",
                                   "修改保存记录: " + content_ + ":" + torrent_ + " 127.0.0.1/b",
                                   "strdd:" + downBack_ + ":sendflag: 1", "准备启动ut"}));
    EXPECT_EQ(lines.count(QStringLiteral("启动ut")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("准备启动ut")), 2);

    EXPECT_EQ(PostLogRows().size(), 2);
    for (const TextRow& row : PostLogRows()) {
        EXPECT_EQ(row.value(0), torrent_);
        EXPECT_EQ(row.value(1), content_);
        EXPECT_EQ(row.value(2), "1");
        EXPECT_EQ(row.value(4), "7");
    }
}

TEST_F(PublishRecordTest, AFailedPostIsRecordedAsZeroAndNotSeeded) {
    const QString clientLog = RecordingClient();
    options_.autoPublish = 1;
    server_.SetHandler([](const TestRequest&) { return TestResponse::With(404); });

    EXPECT_EQ(publisher_->PublishRecord(content_, torrent_, 3, Site(QStringLiteral("127.0.0.1"), 1)), 0);

    const QStringList lines = LogLines();
    EXPECT_TRUE(HasInOrder(lines, {"探测编码方式失败！", "strdd:" + torrent_ + ":sendflag: 0"}));
    EXPECT_FALSE(lines.contains(QStringLiteral("准备启动ut")));
    ASSERT_EQ(PostLogRows().size(), 1);
    EXPECT_EQ(PostLogRows()[0].value(2), "0");
    EXPECT_EQ(PostLogRows()[0].value(4), "3");
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(clientLog));
}

TEST_F(PublishRecordTest, WithoutAutoPublishTheTorrentItselfIsSeeded) {
    const QString clientLog = RecordingClient();
    EXPECT_EQ(publisher_->PublishRecord(content_, torrent_, 7, Site(QStringLiteral("127.0.0.1"), 0)), 1);
    EXPECT_TRUE(LogLines().contains("strdd:" + torrent_ + ":sendflag: 1"));
    EXPECT_EQ(WaitForLines(clientLog, 3), (QStringList{"--seed", content_, torrent_}));
}

TEST_F(PublishRecordTest, AMissingDownBackCopySkipsTheSeeding) {
    QFile::remove(downBack_);
    options_.autoPublish = 1;
    EXPECT_EQ(publisher_->PublishRecord(content_, torrent_, 7, Site(QStringLiteral("127.0.0.1"), 0)), 1);
    EXPECT_TRUE(LogLines().contains("strdd:" + downBack_ + ":sendflag: 1"));
    EXPECT_FALSE(LogLines().contains(QStringLiteral("准备启动ut")));
}

TEST_F(PublishRecordTest, AMissingSeedingClientIsLoggedAndNotTriedAgain) {
    const SiteRecord site = Site(QStringLiteral("127.0.0.1"), 0);
    publisher_->PublishRecord(content_, torrent_, 7, site);
    publisher_->PublishRecord(content_, torrent_, 7, site);
    const QStringList lines = LogLines();
    EXPECT_TRUE(HasInOrder(lines, {"启动ut", "启动ut失败：C:\\Program Files\\uTorrent\\uTorrent.exe"}));
    EXPECT_EQ(lines.count(QStringLiteral("启动ut")), 1);
}

TEST_F(PublishRecordTest, EveryPublicationWaitsTheInterval) {
    publisher_->SetTuning({milliseconds(100), milliseconds(150), milliseconds(0), server_.Port()});
    server_.SetHandler([](const TestRequest&) { return TestResponse::With(500); });
    struct Case {
        int interval;
        milliseconds least;
    };
    for (const Case c : {Case{3, milliseconds(450)}, Case{-4, milliseconds(150)}}) {
        options_.publishInterval = c.interval;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(publisher_->PublishRecord(content_, torrent_, 7, Site(QStringLiteral("127.0.0.1"), 1)), 0);
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.least) << c.interval;
    }
}

TEST_F(PublishRecordTest, SavePublishResultUpdatesTheRowOfContentAndSite) {
    const SiteRecord a = Site(QStringLiteral("a.example"), 1);
    const SiteRecord b = Site(QStringLiteral("b.example"), 1);
    SavePublishResult(torrent_, content_, 0, 7, a);
    SavePublishResult(torrent_, content_, 0, 7, b);
    SavePublishResult(QStringLiteral("/new.torrent"), content_, -1, 9, a);
    SavePublishResult(torrent_, content_, 1, 8, b);

    const TextRowList rows = PostLogRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{"/new.torrent", content_, "-1"}));
    EXPECT_EQ(rows[0].mid(4), (QStringList{"9", "a.example"}));
    EXPECT_EQ(rows[1].mid(0, 3), (QStringList{torrent_, content_, "1"}));
    EXPECT_EQ(rows[1].mid(4), (QStringList{"8", "b.example"}));
}

}  // namespace
