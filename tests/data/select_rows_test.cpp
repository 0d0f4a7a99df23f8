/*
 * Tests for RunSelect, SelectRows and DeleteSelected, on a fixture that adds two SeedDirInf rows
 * before each test. RunSelect returns an ok flag, the column names and the rows as text.
 * SelectRows returns the same rows on their own. A rejected statement records one message under
 * AppCaption(). DeleteSelected removes the rows picked by a select statement and returns 1 even
 * when none match. The last tests check the database-filled PostLog timestamp and a reader thread
 * running during writes.
 */
#include "database_fixture.h"

#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace {
class SelectRowsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Only three columns are set; the other two stay NULL and are read back as "".
        for (const char* folder : {"/srv/a", "/srv/b"})
            ASSERT_EQ(
                Insert(kSeedDirInfTable,
                       {{"待监控文件夹", folder}, {"拷贝另存路径", "/data"}, {"过滤字符", "无"}}),
                1);
    }
    const QString selectFolders_ = QStringLiteral("select * from [SeedDirInf]");
};
}  // namespace

TEST_F(SelectRowsTest, RowsArriveAsTextInOrderWithNullAsEmpty) {
    const QueryResult result = RunSelect(selectFolders_);
    EXPECT_TRUE(result.ok);
    // Every column is named in table order, including the two that were never set.
    EXPECT_EQ(result.columns, (QStringList{"待监控文件夹", "拷贝另存路径", "过滤字符",
                                           "自动上传CID", "复制另存模式"}));
    const TextRowList expected = {
        {"/srv/a", "/data", "无", "", ""},
        {"/srv/b", "/data", "无", "", ""},
    };
    EXPECT_EQ(result.rows, expected);
    EXPECT_EQ(SelectRows(selectFolders_), expected);
}

TEST_F(SelectRowsTest, EmptyResultStillNamesTheColumns) {
    // The introduction table is empty here, yet its columns are still reported.
    const QueryResult result = RunSelect(QStringLiteral("select * from [introduction]"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.columns, (QStringList{"特征字符串", "文件路径"}));
    EXPECT_TRUE(result.rows.isEmpty());
    EXPECT_TRUE(SelectRows(QStringLiteral("select * from [introduction]")).isEmpty());
    EXPECT_EQ(messages_.Count(), 0);
}

TEST_F(SelectRowsTest, RejectedStatementShowsTheErrorAndDeliversNothing) {
    const QueryResult result = RunSelect(QStringLiteral("select * from [NoSuchTable]"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.columns.isEmpty());
    EXPECT_TRUE(result.rows.isEmpty());
    ASSERT_EQ(messages_.Count(), 1);
    EXPECT_EQ(messages_.All().at(0).text, QStringLiteral("no such table: NoSuchTable"));
    // The caption is the plain application caption, not the conflict caption used by SaveRecord.
    EXPECT_EQ(messages_.All().at(0).caption, AppCaption());
}

TEST_F(SelectRowsTest, DeleteRemovesExactlyTheSelectedRows) {
    EXPECT_EQ(
        DeleteSelected(QStringLiteral("select * from [SeedDirInf] where [待监控文件夹]='/srv/a'")),
        1);
    EXPECT_EQ(Rows(selectFolders_), (TextRowList{{"/srv/b", "/data", "无", "", ""}}));

    // Nothing matches: still a completed pass.
    EXPECT_EQ(
        DeleteSelected(QStringLiteral("select * from [SeedDirInf] where [待监控文件夹]='/none'")),
        1);
    EXPECT_EQ(Rows(selectFolders_).size(), 1);

    // An unbracketed upper-case statement is accepted as well and deletes both of the remaining
    // rows.
    EXPECT_EQ(DeleteSelected(QStringLiteral("SELECT * FROM SeedDirInf")), 1);
    EXPECT_TRUE(Rows(selectFolders_).isEmpty());
    EXPECT_EQ(messages_.Count(), 0);
}

TEST_F(SelectRowsTest, DeleteOfARejectedSelectionShowsTheErrorAndKeepsTheRows) {
    EXPECT_EQ(DeleteSelected(QStringLiteral("select * from [SeedDirInf] where [NoColumn]='x'")), 0);
    // A select that names a column instead of * is rejected with 0 too; both rows survive both
    // calls.
    EXPECT_EQ(DeleteSelected(QStringLiteral("select [待监控文件夹] from [SeedDirInf]")), 0);
    EXPECT_EQ(messages_.Count(), 2);
    EXPECT_EQ(Rows(selectFolders_).size(), 2);
}

TEST_F(SelectRowsTest, PostLogOrdersNewestFirstByTheTimeTheDatabaseFills) {
    for (const char* path : {"/r/1", "/r/2", "/r/3"}) {
        ASSERT_EQ(Insert(kPostLogTable, {{"种子路径", "/t.torrent"},
                                         {"文件路径", path},
                                         {"已发布", "0"},
                                         {"CID", "7"},
                                         {"网站", "x.org"}}),
                  1);
        // The 3 ms pause gives each row a different millisecond stamp, so the descending order is
        // fixed: /r/3 first, /r/1 last.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const TextRowList rows =
        Rows(QStringLiteral("select * from [PostLog] order by [添加时间] desc"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).at(1), QStringLiteral("/r/3"));
    EXPECT_EQ(rows.at(2).at(1), QStringLiteral("/r/1"));
    // Column 3 is the stamp the database filled in, with date, time and three digits of
    // milliseconds.
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)"));
    EXPECT_TRUE(stamp.match(rows.at(0).at(3)).hasMatch()) << rows.at(0).at(3).toStdString();
}

// A worker reads PostLog while the UI thread writes it: neither may see the other's half-done work.
TEST_F(SelectRowsTest, ReadsFromAnotherThreadInterleaveSafelyWithWrites) {
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    // The reader keeps selecting until the writes end. A row with any width other than six counts
    // as a bad read.
    std::thread reader([&] {
        while (!done) {
            const TextRowList rows =
                SelectRows(QStringLiteral("select * from [PostLog] where [已发布]='0'"));
            for (const TextRow& row : rows)
                if (row.size() != 6) ++badReads;
        }
    });
    // The 100 saves cycle over ten paths: the first ten insert and the other ninety update, so
    // exactly ten rows remain.
    for (int i = 0; i < 100; ++i) {
        const FieldPairList keys = {{"文件路径", QStringLiteral("/r/%1").arg(i % 10)},
                                    {"网站", "x.org"}};
        EXPECT_EQ(SaveRecord(keys + FieldPairList{{"已发布", i % 2 ? "1" : "0"}}, kPostLogTable,
                             &keys, 0),
                  1);
    }
    // Set only after the last write; join before checking, so badReads is final.
    done = true;
    reader.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(messages_.Count(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select * from [PostLog]")).size(), 10);
}
