#include "pipeline/build_torrent_and_publish.h"

#include "common/bencode_reader.h"
#include "common/sandbox.h"
#include "common/text_bytes.h"
#include "config/post_settings.h"
#include "support/log_writer.h"
#include "support/text_file_reader.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Call {
    bool published;  // Publish, else SaveUnpublished
    QString content, torrent, domain, name;
    int boardId;
};

// Records where each release went; can hold publications until `waitFor` of them have arrived.
class RecordingPublisher : public SitePublisher {
public:
    RecordingPublisher() { SetSitePublisher(this); }
    ~RecordingPublisher() override { SetSitePublisher(nullptr); }

    int Publish(const QString& D, const QString& T, int boardId, const SiteRecord& site,
                const PostSettings& fields) override {
        std::unique_lock lock(lock_);
        calls_.append({true, D, T, site.domain, fields.name, boardId});
        arrived_.notify_all();
        arrived_.wait_for(lock, std::chrono::seconds(20), [this] { return calls_.size() >= waitFor; });
        return 1;
    }
    void SaveUnpublished(const QString& T, const QString& D, int boardId, const SiteRecord& site) override {
        std::lock_guard lock(lock_);
        calls_.append({false, D, T, site.domain, QString(), boardId});
    }
    QList<Call> Calls() const {
        std::lock_guard lock(lock_);
        return calls_;
    }
    qsizetype waitFor = 0;

private:
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    QList<Call> calls_;
};

class CreateSeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRunSettings();
        ResetPostSettings();
        box.Write(QStringLiteral("torrents/DownBack/.keep"), QByteArray());
    }
    void TearDown() override {
        CloseLogFiles();
        ResetRunSettings();
        ResetPostSettings();
    }

    void AddSite(const QString& domain, int boardId) {
        SiteRecord site;
        site.domain = domain;
        site.boardId = boardId;
        g_sites[domain] = site;
    }

    void Create(const QString& D, const QString& T, QString intro = QStringLiteral("简介：Film"),
                const QString& name = QStringLiteral("Film")) {
        BuildTorrentAndPublish(D, {QStringLiteral("http://t/announce")}, {}, T, name, intro, 2, 0);
    }

    Sandbox box;
    RecordingPublisher publisher;
};

TEST_F(CreateSeedTest, WritesTheTorrentAndItsDownBackCopyThenGoesToEverySite) {
    const QString D = box.File(QStringLiteral("rel/Film"));
    const QString T = box.File(QStringLiteral("torrents/Film.torrent"));
    box.Write(QStringLiteral("rel/Film/a.mkv"), QByteArray(400000, 'x'));
    AddSite(QStringLiteral("five.example"), 5);
    AddSite(QStringLiteral("zero.example"), 0);
    const struct {
        int autoPublish;
    } rows[] = {{0}, {1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.autoPublish);
        g_autoPublish = row.autoPublish;
        box.Write(QStringLiteral("rel/Film/postsetting.ini"), Utf16LeWithMark(QStringLiteral("片名\r\n")));
        const qsizetype before = publisher.Calls().size();
        Create(D, T);

        EXPECT_EQ(LastCallWroteTorrent(), 1);
        const QByteArray torrent = box.Read(T);
        EXPECT_EQ(ParseBencode(torrent)["info"]["name"].string, QByteArray("Film"));
        EXPECT_EQ(box.Read(box.File(QStringLiteral("torrents/DownBack/__Film.torrent"))), torrent);
        const QList<Call> calls = publisher.Calls().mid(before);
        ASSERT_EQ(calls.size(), 2);
        const QString domains[] = {QStringLiteral("five.example"), QStringLiteral("zero.example")};
        const int boards[] = {5, 2};  // the site's own board, else the item's
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(calls[i].published, row.autoPublish == 1);
            EXPECT_EQ(calls[i].domain, domains[i]);
            EXPECT_EQ(calls[i].boardId, boards[i]);
            EXPECT_EQ(calls[i].content, D);
            EXPECT_EQ(calls[i].torrent, T);
            if (calls[i].published) { EXPECT_EQ(calls[i].name, QStringLiteral("片名")); }
        }
    }
}

TEST_F(CreateSeedTest, TheIntroductionFileBecomesTheTorrentComment) {
    const QString intro = box.Write(QStringLiteral("rel/intro.txt"), Utf16LeWithMark(QStringLiteral("第一行\r\n第二行\r\n")));
    box.Write(QStringLiteral("rel/Film/postsetting.ini"), Utf16LeWithMark(QStringLiteral("n\r\ne\r\n") + intro));
    box.Write(QStringLiteral("rel/Film/a.mkv"), QByteArray(1000, 'x'));
    const QString T = box.File(QStringLiteral("torrents/Film.torrent"));
    QString INTRO = QStringLiteral("简介：Film");
    BuildTorrentAndPublish(box.File(QStringLiteral("rel/Film")), {}, {}, T, QStringLiteral("Film"), INTRO, 0, 1);
    const BValue torrent = ParseBencode(box.Read(T));
    EXPECT_EQ(torrent["comment"].string, QStringLiteral("第一行\r\n第二行\r\n").toUtf8());
    EXPECT_EQ(INTRO, QStringLiteral("第一行\r\n第二行\r\n"));
    EXPECT_EQ(torrent["info"]["private"].integer, 1);
}

TEST_F(CreateSeedTest, AnItemWithoutATorrentPublishesNothing) {
    box.Write(QStringLiteral("needlog.ini"), QByteArray());
    ASSERT_EQ(OpenLogFiles(), 1);
    AddSite(QStringLiteral("site.example"), 1);
    g_autoPublish = 1;
    box.Write(QStringLiteral("rel/.Hidden/a.mkv"), QByteArray(1000, 'x'));
    box.Write(QStringLiteral("rel/Film/a.mkv"), QByteArray(1000, 'x'));
    const struct {
        const char* label;
        QString D, T;
        bool logged;
    } rows[] = {
        {"hidden content", box.File(QStringLiteral("rel/.Hidden")), box.File(QStringLiteral("torrents/H.torrent")), false},
        {"missing content", box.File(QStringLiteral("rel/Gone")), box.File(QStringLiteral("torrents/G.torrent")), true},
        {"torrent folder missing", box.File(QStringLiteral("rel/Film")), box.File(QStringLiteral("nowhere/F.torrent")), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        CloseLogFiles();
        ASSERT_EQ(OpenLogFiles(), 1);
        Create(row.D, row.T);
        EXPECT_EQ(LastCallWroteTorrent(), 0);
        EXPECT_FALSE(QFileInfo::exists(row.T));
        EXPECT_FALSE(QFileInfo::exists(box.File(QStringLiteral("torrents/DownBack/__") + QFileInfo(row.T).fileName())));
        CloseLogFiles();
        TextFileReader log;
        ASSERT_EQ(log.Open(box.File(QStringLiteral("magnet.log")), TextFileReader::modeRead), 1);
        QString line, all;
        while (log.ReadString(line)) all += line + QLatin1Char('\n');
        EXPECT_EQ(all.contains(QStringLiteral("CreateSeedAndMagnetUri:")), row.logged) << all.toStdString();
    }
    EXPECT_TRUE(publisher.Calls().isEmpty());
}

TEST_F(CreateSeedTest, TwoReleasesAtOnceEachPostTheirOwnFields) {
    AddSite(QStringLiteral("site.example"), 0);
    g_autoPublish = 1;
    publisher.waitFor = 2;  // neither release posts before both have been prepared
    for (const char* name : {"A", "B"}) {
        const QString folder = QStringLiteral("rel/%1/").arg(QLatin1String(name));
        box.Write(folder + QStringLiteral("postsetting.ini"), Utf16LeWithMark(QStringLiteral("名%1\r\n").arg(QLatin1String(name))));
        box.Write(folder + QStringLiteral("a.bin"), QByteArray(300000, name[0]));
    }
    std::thread first([&] { Create(box.File(QStringLiteral("rel/A")), box.File(QStringLiteral("torrents/A.torrent"))); });
    std::thread second([&] { Create(box.File(QStringLiteral("rel/B")), box.File(QStringLiteral("torrents/B.torrent"))); });
    first.join();
    second.join();
    const QList<Call> calls = publisher.Calls();
    ASSERT_EQ(calls.size(), 2);
    for (const Call& call : calls)
        EXPECT_EQ(call.name, QStringLiteral("名") + QFileInfo(call.content).fileName()) << call.content.toStdString();
}

}  // namespace
