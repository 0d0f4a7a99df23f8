/*
 * Checks that BuildReleaseTorrent writes a release's torrent and a copy under torrents/DownBack,
 * and that PublishOnSites then reports every configured site to the sink. RecordingSink takes the
 * place of the release sink and logs each Publish and SaveUnpublished call under one mutex. The
 * fixture's Create runs the two steps in that order and skips publishing when no torrent was
 * written. The cases cover automatic publishing off and on, an introduction file becoming the
 * torrent comment, items that give no torrent, and two releases built at once on separate threads.
 */
#include "pipeline/build_torrent_and_publish.h"

#include "common/bencode_reader.h"
#include "pipeline_sandbox.h"
#include "support/text_file_reader.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One sink call as the tests see it; name is filled only for Publish, because SaveUnpublished
// receives no post settings and records an empty QString.
struct Call {
    bool published;  // Publish, else SaveUnpublished
    QString content, torrent, domain, name;
    int boardId;
};

// Records where each release went; can hold publications until `waitFor` of them have arrived.
class RecordingSink : public ReleaseSink {
public:
    // Records the call, then blocks until at least waitFor publications have arrived or 20 seconds
    // pass, so concurrent releases are both inside the sink at once; with waitFor at 0 the
    // predicate holds at once. The result is always 1.
    int Publish(const QString& D, const QString& T, int boardId, const SiteRecord& site,
                const PostSettings& fields, std::stop_token) override {
        std::unique_lock lock(lock_);
        calls_.append({true, D, T, site.domain, fields.name, boardId});
        ++published_;
        // notify_all wakes publishers already waiting, since this arrival may be the one that
        // satisfies their predicate; wait_for releases the lock while it waits, so other threads
        // can still record.
        arrived_.notify_all();
        arrived_.wait_for(lock, std::chrono::seconds(20), [this] { return published_ >= waitFor; });
        return 1;
    }
    // Takes the torrent before the content, the reverse of Publish, and stores each into the
    // matching Call field.
    void SaveUnpublished(const QString& T, const QString& D, int boardId, const SiteRecord& site) override {
        std::lock_guard lock(lock_);
        calls_.append({false, D, T, site.domain, QString(), boardId});
    }
    QList<Call> Calls() const {
        std::lock_guard lock(lock_);
        return calls_;
    }
    // Public and unguarded, so it is set before any release starts, as the two-thread test does.
    qsizetype waitFor = 0;

private:
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    QList<Call> calls_;
    qsizetype published_ = 0;
};

class BuildTorrentTest : public PipelineSandbox {
protected:
    void SetUp() override {
        PipelineSandbox::SetUp();
        // Writing the empty .keep file creates torrents/DownBack, where the copy of each torrent
        // is written.
        box.Write(QStringLiteral("torrents/DownBack/.keep"), QByteArray());
        config.trackers = {QStringLiteral("http://t/announce")};
    }

    // Sites are keyed by domain, so adding the same domain twice replaces the earlier record.
    void AddSite(const QString& domain, int boardId) {
        SiteRecord site;
        site.domain = domain;
        site.boardId = boardId;
        config.sites[domain] = site;
    }

    // A placed release of the item's board 2 goes on: torrent, rows, publications. 1 when its
    // torrent was written.
    int Create(const QString& D, const QString& T, const QString& intro = QStringLiteral("简介：Film"),
               const QString& name = QStringLiteral("Film")) {
        WorkItem item;
        item.source.boardId = 2;
        item.stage = WorkStage::Placed;
        item.plan = {D, T, name, intro};
        WorkerContext context = Worker();
        context.sink = &publisher;
        // Returns 0 with no sink calls at all when the torrent could not be built.
        if (!BuildReleaseTorrent(context, item)) return 0;
        PublishOnSites(context, item);
        return 1;
    }

    RecordingSink publisher;
};

// Every site gets its row at "0" before the first attempt; with automatic publishing on, every
// site is then attempted in order.
TEST_F(BuildTorrentTest, WritesTheTorrentAndItsDownBackCopyThenGoesToEverySite) {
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
        options.autoPublish = row.autoPublish;
        // Rewritten for each row as UTF-16LE with a byte-order mark; its first line becomes the
        // post name checked in the Publish calls.
        box.Write(QStringLiteral("rel/Film/postsetting.ini"), Utf16LeWithMark(QStringLiteral("片名\r\n")));
        const qsizetype before = publisher.Calls().size();
        EXPECT_EQ(Create(D, T), 1);

        const QByteArray torrent = box.Read(T);
        EXPECT_EQ(ParseBencode(torrent)["info"]["name"].string, QByteArray("Film"));
        EXPECT_EQ(box.Read(box.File(QStringLiteral("torrents/DownBack/__Film.torrent"))), torrent);
        const QList<Call> calls = publisher.Calls().mid(before);
        // Both rows first save every site unpublished (2 calls); with autoPublish 1, two Publish
        // calls follow in the same site order, giving 4, which is why index 2 and later must be
        // published.
        ASSERT_EQ(calls.size(), row.autoPublish == 1 ? 4 : 2);
        const QString domains[] = {QStringLiteral("five.example"), QStringLiteral("zero.example")};
        // zero.example has board 0, so its calls carry the item's board 2 instead.
        const int boards[] = {5, 2};  // the site's own board, else the item's
        for (int i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].published, i >= 2);
            EXPECT_EQ(calls[i].domain, domains[i % 2]);
            EXPECT_EQ(calls[i].boardId, boards[i % 2]);
            EXPECT_EQ(calls[i].content, D);
            EXPECT_EQ(calls[i].torrent, T);
            if (calls[i].published) { EXPECT_EQ(calls[i].name, QStringLiteral("片名")); }
        }
    }
}

TEST_F(BuildTorrentTest, TheIntroductionFileBecomesTheTorrentComment) {
    const QString intro = box.Write(QStringLiteral("rel/intro.txt"), Utf16LeWithMark(QStringLiteral("第一行\r\n第二行\r\n")));
    // The third line of the settings is the introduction file's path; that file's text becomes
    // both the torrent comment and item.plan.introduction.
    box.Write(QStringLiteral("rel/Film/postsetting.ini"), Utf16LeWithMark(QStringLiteral("n\r\ne\r\n") + intro));
    box.Write(QStringLiteral("rel/Film/a.mkv"), QByteArray(1000, 'x'));
    const QString T = box.File(QStringLiteral("torrents/Film.torrent"));
    // No trackers are configured here, and the torrent is still written.
    config.trackers.clear();
    options.privateTorrent = 1;
    WorkItem item;
    item.stage = WorkStage::Placed;
    item.plan = {box.File(QStringLiteral("rel/Film")), T, QStringLiteral("Film"), QStringLiteral("简介：Film")};
    ASSERT_EQ(BuildReleaseTorrent(Worker(), item), 1);
    const BValue torrent = ParseBencode(box.Read(T));
    EXPECT_EQ(torrent["comment"].string, QStringLiteral("第一行\r\n第二行\r\n").toUtf8());
    EXPECT_EQ(item.plan.introduction, QStringLiteral("第一行\r\n第二行\r\n"));
    EXPECT_EQ(item.stage, WorkStage::TorrentMade);
    EXPECT_EQ(torrent["info"]["private"].integer, 1);
}

TEST_F(BuildTorrentTest, AnItemWithoutATorrentPublishesNothing) {
    AddSite(QStringLiteral("site.example"), 1);
    options.autoPublish = 1;
    box.Write(QStringLiteral("rel/.Hidden/a.mkv"), QByteArray(1000, 'x'));
    box.Write(QStringLiteral("rel/Film/a.mkv"), QByteArray(1000, 'x'));
    // The hidden folder gives no torrent and logs nothing; missing content and a missing torrent
    // folder each log a CreateSeedAndMagnetUri line.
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
        // The log is closed before reading so that magnet.log is flushed for the reader, then
        // reopened for the next row.
        CloseLogFiles();
        ASSERT_EQ(OpenLogFiles(), 1);
        EXPECT_EQ(Create(row.D, row.T), 0);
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

TEST_F(BuildTorrentTest, TwoReleasesAtOnceEachPostTheirOwnFields) {
    AddSite(QStringLiteral("site.example"), 0);
    options.autoPublish = 1;
    // With 2, each Publish waits for the other release's publication, so both sets of post
    // settings are live at the same time.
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
    QList<Call> calls = publisher.Calls();
    // Drops the SaveUnpublished calls; each remaining publication must carry its own folder's
    // name, for example rel/A giving 名A.
    calls.removeIf([](const Call& call) { return !call.published; });
    ASSERT_EQ(calls.size(), 2);
    for (const Call& call : calls)
        EXPECT_EQ(call.name, QStringLiteral("名") + QFileInfo(call.content).fileName()) << call.content.toStdString();
}

}  // namespace
