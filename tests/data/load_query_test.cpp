/*
 * Tests LoadQuery, which runs a select and then fills a row list, fills a list or combo control
 * through a recording fake, or deletes the matched rows, returning 1 or 0. SetUp stores two
 * monitored folders with empty CID and mode columns, which the tests read back, show or delete.
 * The last tests check that PostLog times are filled by the database and that reads on another
 * thread never see a partial row.
 */
#include "database_fixture.h"

#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace {
class LoadQueryTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        for (const char* folder : {"/srv/a", "/srv/b"})
            ASSERT_EQ(
                Insert(kSeedDirInfTable,
                       {{"待监控文件夹", folder}, {"拷贝另存路径", "/data"}, {"过滤字符", "无"}}),
                1);
    }
    const QString selectFolders_ = QStringLiteral("select * from [SeedDirInf]");
};
}  // namespace

TEST_F(LoadQueryTest, RowsArriveAsTextInOrderWithNullAsEmpty) {
    TextRowList rows;
    // The last argument asks for a heading row first; null cells come back as empty strings.
    EXPECT_EQ(LoadQuery(selectFolders_, nullptr, 0, &rows, QString(), 1), 1);
    EXPECT_EQ(rows, (TextRowList{
                        {"待监控文件夹", "拷贝另存路径", "过滤字符", "自动上传CID", "复制另存模式"},
                        {"/srv/a", "/data", "无", "", ""},
                        {"/srv/b", "/data", "无", "", ""},
                    }));
}

TEST_F(LoadQueryTest, EmptyResultWithHeaderGivesOnlyTheHeader) {
    // The stale row shows the list is replaced, not appended to, even when nothing matched; with
    // the heading flag off it ends empty, and both calls return 0.
    TextRowList rows = {{"stale"}};
    EXPECT_EQ(
        LoadQuery(QStringLiteral("select * from [introduction]"), nullptr, 0, &rows, QString(), 1),
        0);
    EXPECT_EQ(rows, (TextRowList{{"特征字符串", "文件路径"}}));
    EXPECT_EQ(
        LoadQuery(QStringLiteral("select * from [introduction]"), nullptr, 0, &rows, QString(), 0),
        0);
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(LoadQueryTest, ListGetsOneItemPerRowAndAsManyColumnsAsItHas) {
    // SortableList is taken in either letter case, and both list kinds fill the same way, with
    // redraw off around clearing and filling.
    for (const char* kind : {"CListCtrl", "SortableList", "sortablelist"}) {
        FakeTarget narrow(2);
        EXPECT_EQ(LoadQuery(selectFolders_, &narrow, 0, nullptr, QString::fromLatin1(kind), 0), 1);
        EXPECT_EQ(narrow.calls, (QStringList{"redraw off", "delete all", "insert 0 ''",
                                             "text 0,0 /srv/a", "text 0,1 /data", "insert 1 ''",
                                             "text 1,0 /srv/b", "text 1,1 /data", "redraw on"}))
            << kind;
    }
    FakeTarget wide(7);  // two columns more than the row has: they stay empty
    LoadQuery(QStringLiteral("select * from [SeedDirInf] where [待监控文件夹]='/srv/b'"), &wide, 0,
              nullptr, QStringLiteral("CListCtrl"), 0);
    // Every column the target has, up to the row's five, gets a text call, empty cells included;
    // columns 5 and 6 get none.
    EXPECT_EQ(wide.calls, (QStringList{"redraw off", "delete all", "insert 0 ''", "text 0,0 /srv/b",
                                       "text 0,1 /data", "text 0,2 无", "text 0,3 ", "text 0,4 ",
                                       "redraw on"}));
}

TEST_F(LoadQueryTest, ComboBoxGetsTheFirstCellOfEachRow) {
    FakeTarget combo;
    TextRowList rows;
    // The combo gets only first cells while the row list is filled too; with the heading flag 0 it
    // holds just the two rows.
    EXPECT_EQ(LoadQuery(selectFolders_, &combo, 0, &rows, QStringLiteral("CComboBox"), 0), 1);
    EXPECT_EQ(combo.calls,
              (QStringList{"redraw off", "reset", "add /srv/a", "add /srv/b", "redraw on"}));
    EXPECT_EQ(rows.size(), 2);
}

TEST_F(LoadQueryTest, RejectedStatementShowsTheErrorAndTouchesNothing) {
    FakeTarget target(2);
    TextRowList rows = {{"kept"}};
    // The database's own error text is shown under the program caption, and neither the row list
    // nor the control is touched.
    EXPECT_EQ(LoadQuery(QStringLiteral("select * from [NoSuchTable]"), &target, 0, &rows,
                        QStringLiteral("CListCtrl"), 1),
              0);
    EXPECT_EQ(rows, TextRowList{{"kept"}});
    EXPECT_TRUE(target.calls.isEmpty());
    ASSERT_EQ(messages_.Count(), 1);
    EXPECT_EQ(messages_.All().at(0).text, QStringLiteral("no such table: NoSuchTable"));
    EXPECT_EQ(messages_.All().at(0).caption, AppCaption());
}

TEST_F(LoadQueryTest, DeleteRemovesExactlyTheSelectedRows) {
    // The third argument asks for a delete; an unmatched selection still returns 1, and a select
    // of the whole table empties it.
    EXPECT_EQ(LoadQuery(QStringLiteral("select * from [SeedDirInf] where [待监控文件夹]='/srv/a'"),
                        nullptr, 1, nullptr, QString(), 0),
              1);
    EXPECT_EQ(Rows(selectFolders_), (TextRowList{{"/srv/b", "/data", "无", "", ""}}));

    // Nothing matches: still a completed pass.
    EXPECT_EQ(LoadQuery(QStringLiteral("select * from [SeedDirInf] where [待监控文件夹]='/none'"),
                        nullptr, 1, nullptr, QString(), 0),
              1);
    EXPECT_EQ(Rows(selectFolders_).size(), 1);

    EXPECT_EQ(
        LoadQuery(QStringLiteral("SELECT * FROM SeedDirInf"), nullptr, 1, nullptr, QString(), 0),
        1);
    EXPECT_TRUE(Rows(selectFolders_).isEmpty());
    EXPECT_EQ(messages_.Count(), 0);
}

TEST_F(LoadQueryTest, DeleteOfARejectedSelectionShowsTheErrorAndKeepsTheRows) {
    EXPECT_EQ(LoadQuery(QStringLiteral("select * from [SeedDirInf] where [NoColumn]='x'"), nullptr,
                        1, nullptr, QString(), 0),
              0);
    // A select of a single column is refused for delete too, though the statement itself is valid;
    // each refusal shows one message.
    EXPECT_EQ(LoadQuery(QStringLiteral("select [待监控文件夹] from [SeedDirInf]"), nullptr, 1,
                        nullptr, QString(), 0),
              0);
    EXPECT_EQ(messages_.Count(), 2);
    EXPECT_EQ(Rows(selectFolders_).size(), 2);
}

TEST_F(LoadQueryTest, PostLogOrdersNewestFirstByTheTimeTheDatabaseFills) {
    for (const char* path : {"/r/1", "/r/2", "/r/3"}) {
        // The time column is left out so the database fills it; the sleeps keep the three stamps
        // apart at millisecond resolution.
        ASSERT_EQ(Insert(kPostLogTable, {{"种子路径", "/t.torrent"},
                                         {"文件路径", path},
                                         {"已发布", "0"},
                                         {"CID", "7"},
                                         {"网站", "x.org"}}),
                  1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const TextRowList rows =
        Rows(QStringLiteral("select * from [PostLog] order by [添加时间] desc"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).at(1), QStringLiteral("/r/3"));
    EXPECT_EQ(rows.at(2).at(1), QStringLiteral("/r/1"));
    // The stamp carries milliseconds, which is what lets a 3 ms gap order the rows.
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)"));
    EXPECT_TRUE(stamp.match(rows.at(0).at(3)).hasMatch()) << rows.at(0).at(3).toStdString();
}

// A worker reads PostLog while the UI thread writes it: neither may see the other's half-done work.
TEST_F(LoadQueryTest, ReadsFromAnotherThreadInterleaveSafelyWithWrites) {
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        while (!done) {
            TextRowList rows;
            LoadQuery(QStringLiteral("select * from [PostLog] where [已发布]='0'"), nullptr, 0,
                      &rows, QString(), 0);
            for (const TextRow& row : rows)
                if (row.size() != 6) ++badReads;
        }
    });
    // Ten paths are written ten times each, matched on path and site through the keys passed, so
    // the updates leave ten rows while the flag alternates.
    for (int i = 0; i < 100; ++i) {
        const FieldPairList keys = {{"文件路径", QStringLiteral("/r/%1").arg(i % 10)},
                                    {"网站", "x.org"}};
        EXPECT_EQ(SaveRecord(keys + FieldPairList{{"已发布", i % 2 ? "1" : "0"}}, kPostLogTable,
                             &keys, 0),
                  1);
    }
    done = true;
    reader.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(messages_.Count(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select * from [PostLog]")).size(), 10);
}
