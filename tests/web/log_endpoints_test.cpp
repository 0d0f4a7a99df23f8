/*
 * Drives the console's log endpoints over HTTP against five PostLog rows that SetUp writes with
 * fixed added times, so age order is known. Page turns a GET of /api/v1/log into contentPath@site
 * strings in reply order and can also report the reply's total. Query builds a percent-encoded
 * query string, and Rows builds the body the publish and delete calls take. The tests cover
 * filtering, sorting and paging, the full shape of a row, refusal of bad queries and bad row
 * lists, and that publish and delete touch only the rows they name.
 */
#include "console_fixture.h"

#include "data/table_names.h"

#include <QUrl>

namespace {
class LogTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Two rows share a content path on different sites, the published values are 1, 0, -1, 0
        // and 0, and the paths hold %, _ and a quote, so text search must treat those as plain
        // characters. Each added time is later than the one before, so newest-first order is the
        // reverse of the order written here.
        AddPostLogRow("/t/a.torrent", "/c/Alpha 100%", "1", "3", "a.example",
                      "2026-12-01 10:00:00.000");
        AddPostLogRow("/t/a.torrent", "/c/Alpha 100%", "0", "3", "b.example",
                      "2026-12-01 10:00:01.000");
        AddPostLogRow("/t/b.torrent", "/c/beta_x", "-1", "12", "a.example",
                      "2026-12-02 09:00:00.000");
        AddPostLogRow("/t/c.torrent", "/c/it's", "0", "5", "c.example", "2026-12-03 08:00:00.000");
        AddPostLogRow("/t/d.torrent", "/c/betaax", "0", "4", "b.example",
                      "2026-12-04 08:00:00.000");
        client_ = LoggedIn();
    }
    // The client's kept-alive connection would hold the console's Stop until it times out.
    void TearDown() override {
        client_.reset();
        ConsoleTest::TearDown();
    }

    // The content paths and sites of a page, in its order.
    QStringList Page(const QString& query, int* total = nullptr) {
        const Reply reply = client_->Get(QStringLiteral("/api/v1/log") + query);
        EXPECT_EQ(reply.status, 200) << query.toStdString() << " " << reply.body.toStdString();
        // The total comes from the reply, not from the rows on this page, so a paged query reports
        // every matching row: limit 2 over five rows still gives 5.
        if (total) *total = reply.Json().value("total").toInt();
        QStringList rows;
        for (const QJsonValue row : reply.Json().value("rows").toArray())
            rows.append(row.toObject().value("contentPath").toString() + "@" +
                        row.toObject().value("site").toString());
        return rows;
    }

    static QString Query(const QList<std::pair<QString, QString>>& items) {
        QStringList pairs;
        for (const auto& [name, value] : items)
            pairs.append(name + "=" + QString::fromLatin1(QUrl::toPercentEncoding(value)));
        // No items give an empty string, so the default case sends no question mark at all.
        return pairs.isEmpty() ? QString() : QStringLiteral("?") + pairs.join("&");
    }

    // Each pair names one log row by content path and site, the two values the publish and delete
    // calls match on.
    QJsonObject Rows(const QList<std::pair<QString, QString>>& keys) {
        QJsonArray rows;
        for (const auto& [content, site] : keys)
            rows.append(QJsonObject{{"contentPath", content}, {"site", site}});
        return QJsonObject{{"rows", rows}};
    }

    std::unique_ptr<ConsoleClient> client_;
};
}  // namespace

TEST_F(LogTest, FiltersSortAndPagesLikeTheDialogAndMore) {
    struct Case {
        QList<std::pair<QString, QString>> query;
        QStringList expected;
        int total;
    };
    // Each case gives the page in order and the number of matching rows before limit and offset.
    // For sort=site, limit=2, offset=1 the order is descending by default: c.example, then the two
    // b.example rows newest first (betaax, Alpha), then the two a.example rows. Skipping one and
    // taking two leaves betaax@b and Alpha@b. With boardId ascending, the two board-3 rows come
    // older first, then boards 4, 5 and 12.
    const Case cases[] = {
        // Newest first by default.
        {{},
         {"/c/betaax@b.example", "/c/it's@c.example", "/c/beta_x@a.example",
          "/c/Alpha 100%@b.example", "/c/Alpha 100%@a.example"},
         5},
        {{{"published", "published"}}, {"/c/Alpha 100%@a.example"}, 1},
        // Anything but "1" is unpublished, as the dialog shows it.
        {{{"published", "unpublished"}, {"order", "asc"}},
         {"/c/Alpha 100%@b.example", "/c/beta_x@a.example", "/c/it's@c.example",
          "/c/betaax@b.example"},
         4},
        {{{"site", "a.example"}}, {"/c/beta_x@a.example", "/c/Alpha 100%@a.example"}, 2},
        {{{"site", "a.example' or '1'='1"}}, {}, 0},
        // Text is found in either path, ASCII letters in any case; wildcards are text.
        {{{"text", "ALPHA"}, {"site", "b.example"}}, {"/c/Alpha 100%@b.example"}, 1},
        {{{"text", "beta_"}}, {"/c/beta_x@a.example"}, 1},
        {{{"text", "100%"}, {"published", "published"}}, {"/c/Alpha 100%@a.example"}, 1},
        {{{"text", "it's"}}, {"/c/it's@c.example"}, 1},
        {{{"text", "d.torrent"}}, {"/c/betaax@b.example"}, 1},
        {{{"text", "c.example"}}, {}, 0},  // the site has a filter of its own
        {{{"text", "%1"}}, {}, 0},
        {{{"sort", "boardId"}, {"order", "asc"}},
         {"/c/Alpha 100%@a.example", "/c/Alpha 100%@b.example", "/c/betaax@b.example",
          "/c/it's@c.example", "/c/beta_x@a.example"},
         5},
        // Equal keys keep the order of the rows' age in the sort's direction.
        {{{"sort", "site"}, {"limit", "2"}, {"offset", "1"}},
         {"/c/betaax@b.example", "/c/Alpha 100%@b.example"},
         5},
        {{{"sort", "contentPath"}, {"order", "asc"}, {"offset", "4"}}, {"/c/it's@c.example"}, 5},
        {{{"offset", "10"}}, {}, 5},
    };
    for (const Case& c : cases) {
        int total = -1;
        const QString query = Query(c.query);
        EXPECT_EQ(Page(query, &total), c.expected) << query.toStdString();
        EXPECT_EQ(total, c.total) << query.toStdString();
    }
}

TEST_F(LogTest, ARowCarriesEveryColumn) {
    // With the default newest-first order, limit=1 picks the row added last, the betaax one.
    const QJsonObject row = client_->Get(QStringLiteral("/api/v1/log?limit=1"))
                                .Json()
                                .value("rows")
                                .toArray()
                                .at(0)
                                .toObject();
    // published comes back as the stored text and boardId as a number; the objects must be equal,
    // so a missing or extra field fails.
    EXPECT_EQ(row, (QJsonObject{{"torrentPath", "/t/d.torrent"},
                                {"contentPath", "/c/betaax"},
                                {"published", "0"},
                                {"added", "2026-12-04 08:00:00.000"},
                                {"boardId", 4},
                                {"site", "b.example"}}));
}

TEST_F(LogTest, BadLogQueriesAreRefused) {
    // Each query breaks one rule: a limit of 0, 1001 or a non-number, a negative offset, a sort
    // column or order not accepted, a published value other than the accepted ones, an unknown
    // parameter, a repeated site, and text holding an encoded NUL byte.
    const char* bad[] = {"?limit=0",       "?limit=1001", "?limit=x",       "?offset=-1",
                         "?sort=rowid",    "?order=up",   "?published=yes", "?colour=red",
                         "?site=a&site=b", "?text=a%00b"};
    for (const char* query : bad) {
        const Reply reply = client_->Get(QStringLiteral("/api/v1/log") + query);
        EXPECT_EQ(reply.status, 400) << query;
        // A refusal must also explain itself in the error field.
        EXPECT_FALSE(reply.Json().value("error").toString().isEmpty()) << query;
    }
}

TEST_F(LogTest, PublishHandsOnlyRowsAtZeroToTheProgram) {
    // Of the five rows named, only Alpha@b and it's@c are at 0. Alpha@a is at 1, beta_x at -1, and
    // /c/none does not exist, so 2 are requested and 3 are skipped.
    const Reply reply =
        client_->Post(QStringLiteral("/api/v1/log/publish"), Rows({{"/c/Alpha 100%", "b.example"},
                                                                   {"/c/it's", "c.example"},
                                                                   {"/c/Alpha 100%", "a.example"},
                                                                   {"/c/beta_x", "a.example"},
                                                                   {"/c/none", "a.example"}}));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.Json().value("requested").toInt(), 2);
    EXPECT_EQ(reply.Json().value("queued").toInt(), 2);
    EXPECT_EQ(reply.Json().value("skipped").toArray().size(), 3);
    const QList<PublishRequest> published = host_.Published();
    ASSERT_EQ(published.size(), 2);
    // The request reaches the host with the torrent path and board taken from the stored row, in
    // the order the rows were named.
    EXPECT_EQ(published.at(0).torrentPath, QStringLiteral("/t/a.torrent"));
    EXPECT_EQ(published.at(0).contentPath, QStringLiteral("/c/Alpha 100%"));
    EXPECT_EQ(published.at(0).boardId, 3);
    EXPECT_EQ(published.at(0).site, QStringLiteral("b.example"));
    EXPECT_EQ(published.at(1).contentPath, QStringLiteral("/c/it's"));

    // queued is what PublishNow returns: one row requested less one left untaken gives 0.
    host_.LeaveUntaken(1);  // e.g. its site is no longer configured
    const Reply partly =
        client_->Post(QStringLiteral("/api/v1/log/publish"), Rows({{"/c/it's", "c.example"}}));
    EXPECT_EQ(partly.Json().value("queued").toInt(), 0);
}

TEST_F(LogTest, DeleteRemovesExactlyTheNamedRows) {
    const Reply reply =
        client_->Post(QStringLiteral("/api/v1/log/delete"), Rows({{"/c/Alpha 100%", "b.example"},
                                                                  {"' or 1=1 --", "a.example"},
                                                                  {"/c/it's", "c.example"}}));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Json().value("deleted").toInt(), 2);
    EXPECT_EQ(reply.Json().value("skipped").toArray().size(), 1);
    EXPECT_EQ(Page(""), (QStringList{"/c/betaax@b.example", "/c/beta_x@a.example",
                                     "/c/Alpha 100%@a.example"}));
}

TEST_F(LogTest, BadRowListsChangeNothing) {
    // Each body is refused as a whole: empty, not an object, rows empty or not an array, a row
    // that is not an object or that lacks site, an unknown field in a row or at the top, and a
    // list whose second row has a numeric path even though its first row is valid.
    const QByteArray bodies[] = {
        "",
        "[]",
        R"({"rows":[]})",
        R"({"rows":{}})",
        R"({"rows":["/c/it's"]})",
        R"({"rows":[{"contentPath":"/c/it's"}]})",
        R"({"rows":[{"contentPath":"/c/it's","site":"c.example","all":true}]})",
        R"({"rows":[{"contentPath":"/c/it's","site":"c.example"}],"force":true})",
        R"({"rows":[{"contentPath":"/c/it's","site":"c.example"},{"contentPath":1,"site":"x"}]})",
    };
    for (const char* path : {"/api/v1/log/publish", "/api/v1/log/delete"}) {
        for (const QByteArray& body : bodies) {
            const Reply reply = client_->Send("POST", QString::fromLatin1(path), body);
            EXPECT_EQ(reply.status, 400) << path << " " << body.toStdString();
        }
    }
    QJsonArray tooMany;
    // 1001 otherwise valid rows make a list refused for its length alone.
    for (int i = 0; i < 1001; ++i)
        tooMany.append(QJsonObject{{"contentPath", "/c/it's"}, {"site", "c.example"}});
    EXPECT_EQ(client_->Post(QStringLiteral("/api/v1/log/delete"), {{"rows", tooMany}}).status, 400);
    // Neither endpoint acted on any refused body: nothing reached the host and all five rows
    // remain.
    EXPECT_TRUE(host_.Published().isEmpty());
    EXPECT_EQ(TableRows(kPostLogTable).size(), 5);
}
