#include "data/database.h"
#include "data/table_names.h"
#include "publish_test_support.h"

#include <QThread>

#include <thread>
#include <vector>

namespace {

// Runs the publisher's automatic pass over post-log rows in a test database. It talks to a local
// test server whose handler picks each site's status from the request path. Rows are saved with
// torrent, content path, published state, CID and site. RequestsUnder and Published then read back
// the requests sent and the state each row was left in.
class AutoPublishPassTest : public PublishTest {
protected:
    void SetUp() override {
        PublishTest::SetUp();
        OpenTestDatabase();
        torrent_ = sandbox_.Write(QStringLiteral("r.torrent"), SmallTorrent("r"));
    }
    void AddRow(const QString& content, const QString& published, const QString& cid,
                const QString& domain) {
        const FieldPairList values = MakeFieldPairs({"种子路径", "文件路径", "已发布", "CID", "网站"},
                                                    {torrent_, content, published, cid, domain});
        // SaveRecord is expected to report exactly one stored row.
        ASSERT_EQ(SaveRecord(values, kPostLogTable, nullptr, 0), 1);
    }
    void Configure(const QString& domain) { config_.sites[domain] = Site(domain, 0); }
    int RequestsUnder(const QByteArray& prefix) const {
        int count = 0;
        // A bool adds as 0 or 1, so this counts the requests whose target starts with the prefix.
        for (const TestRequest& request : server_.Requests()) count += request.target.startsWith(prefix);
        return count;
    }
    QString Published(const QString& content, const QString& domain) const {
        // Matches content on column 1 and site on column 5, and returns column 2, the published
        // state.
        for (const TextRow& row : PostLogRows())
            if (row.value(1) == content && row.value(5) == domain) return row.value(2);
        return QStringLiteral("<no row>");
    }

    QString torrent_;
};

TEST_F(AutoPublishPassTest, UnpublishedRowsAreRetriedAtMost19TimesPerRun) {
    // Site "fails" refuses every request; site "works" takes the release at once.
    server_.SetHandler([](const TestRequest& request) {
        return TestResponse::With(request.target.startsWith("/fails") ? 500 : 200);
    });
    const QString fails = QStringLiteral("127.0.0.1/fails");
    const QString works = QStringLiteral("127.0.0.1/works");
    Configure(fails);
    Configure(works);
    AddRow(QStringLiteral("/c/release"), "0", "7abc", fails);
    AddRow(QStringLiteral("/c/release"), "0", "7", works);
    AddRow(QStringLiteral("/c/unconfirmed"), "-1", "7", fails);
    AddRow(QStringLiteral("/c/done"), "1", "7", fails);
    AddRow(QStringLiteral("/c/release"), "0", "7", QStringLiteral("removed.example"));

    // Each pass returns 1 even when every request to the failing site is refused.
    for (int pass = 0; pass < 22; ++pass) EXPECT_EQ(publisher_->AutoPublishPass(config_), 1);

    // Only rows with published "0" are tried: the "-1" and "1" rows send nothing, and the 22
    // passes stop trying the failing row after 19 attempts.
    EXPECT_EQ(RequestsUnder("/fails"), 19) << "one probe per attempt, 19 attempts";
    EXPECT_EQ(RequestsUnder("/works"), 2) << "probe and login once; the row then leaves the pass";
    EXPECT_EQ(Published(QStringLiteral("/c/release"), fails), "0");
    EXPECT_EQ(Published(QStringLiteral("/c/release"), works), "1");
    EXPECT_EQ(Published(QStringLiteral("/c/unconfirmed"), fails), "-1");
    EXPECT_EQ(Published(QStringLiteral("/c/done"), fails), "1");
    // The board id is read from the leading digits of CID and written back by the attempt.
    for (const TextRow& row : PostLogRows())
        if (row.value(1) == "/c/release" && row.value(5) == fails) {
            // The CID was saved as "7abc", so "7" shows the leading digits were written back.
            EXPECT_EQ(row.value(4), "7");
        }
    // The row of the removed site was skipped without being counted.
    EXPECT_EQ(publisher_->RaisePublishAttempts(QStringLiteral("/c/releaseremoved.example")), 1u);
    // After 22 passes the next raise gives 23, so each pass raised this key although only 19 of
    // them sent a request.
    EXPECT_EQ(publisher_->RaisePublishAttempts(QStringLiteral("/c/release") + fails), 23u);
}

// Passes that overlap never post one record twice: the first takes it, the others leave it.
TEST_F(AutoPublishPassTest, OverlappingPassesPostEachRecordOnce) {
    // Requests to any path but /works fail with 500, and every answer waits 50 ms.
    server_.SetHandler([](const TestRequest& request) {
        // Slow enough that the passes really meet on the record.
        QThread::msleep(50);
        return TestResponse::With(request.target.startsWith("/works") ? 200 : 500);
    });
    const QString works = QStringLiteral("127.0.0.1/works");
    Configure(works);
    AddRow(QStringLiteral("/c/release"), "0", "7", works);

    // Four passes run at once on their own threads over one unpublished row.
    std::vector<std::thread> passes;
    for (int i = 0; i < 4; ++i)
        passes.emplace_back([this] { EXPECT_EQ(publisher_->AutoPublishPass(config_), 1); });
    for (auto& pass : passes) pass.join();

    // Two requests, the same as one attempt in the sequential test, so only one pass posted the
    // row.
    EXPECT_EQ(RequestsUnder("/works"), 2) << "probe and login of one attempt";
    EXPECT_EQ(Published(QStringLiteral("/c/release"), works), "1");
}

// With no rows, a pass still returns 1 while sending no request and raising no message.
TEST_F(AutoPublishPassTest, AnEmptyLogIsAQuietPass) {
    EXPECT_EQ(publisher_->AutoPublishPass(config_), 1);
    EXPECT_EQ(server_.RequestCount(), 0);
    EXPECT_EQ(messages_.Count(), 0);
}

}  // namespace
