/*
 * Tests opening the database file: a missing file gets five empty tables with fixed headings, WAL
 * journaling and user_version 2; stored rows survive a reopen; unique keys refuse duplicates; a
 * file that is no database is refused and left as it was, after which reads and writes fail with
 * messages; a version 1 file gains the work queue. Tests needing their own file build their own
 * sandbox and recorder.
 */
#include "database_fixture.h"

#include <QFile>

namespace {
// The tables a new database starts with, with the headings of their columns in position order.
struct TableLayout {
    QString table;
    QStringList headings;
};
// The comparison with result.columns is exact, so the order here must be the column order.
const TableLayout kLayouts[] = {
    {kConfigTable, {"Parameter", "SetValue"}},
    {kGlobalsetTable,
     {"种子自动存放目录", "BT文件存放目录", "宣传文件存放目录", "Tracker", "Node",
      "触发做种的文件类型", "网站信息"}},
    {kSeedDirInfTable, {"待监控文件夹", "拷贝另存路径", "过滤字符", "自动上传CID", "复制另存模式"}},
    {kPostLogTable, {"种子路径", "文件路径", "已发布", "添加时间", "CID", "网站"}},
    {kIntroductionTable, {"特征字符串", "文件路径"}},
};
}  // namespace

TEST_F(DatabaseTest, MissingFileIsCreatedWithTheFiveEmptyTables) {
    EXPECT_TRUE(QFile::exists(sandbox_.File(kDatabaseFileName)));
    for (const TableLayout& layout : kLayouts) {
        const QueryResult result =
            RunSelect(QStringLiteral("select * from [%1]").arg(layout.table));
        EXPECT_TRUE(result.ok) << layout.table.toStdString();
        EXPECT_TRUE(result.rows.isEmpty()) << layout.table.toStdString();
        EXPECT_EQ(result.columns, layout.headings) << layout.table.toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("PRAGMA journal_mode")), TextRowList{{"wal"}});
    EXPECT_EQ(Rows(QStringLiteral("PRAGMA user_version")), TextRowList{{"2"}});
    EXPECT_EQ(messages_.Count(), 0);
}

TEST_F(DatabaseTest, ReopeningKeepsWhatWasStored) {
    ASSERT_EQ(Insert(kConfigTable, {{"Parameter", "宣传标识"}, {"SetValue", "tag"}}), 1);
    CloseDatabase();
    EXPECT_FALSE(IsDatabaseOpen());
    ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM config")), (TextRowList{{"宣传标识", "tag"}}));
}

TEST_F(DatabaseTest, UniquenessWhereTheTablesNeedIt) {
    struct Case {
        QString table;
        FieldPairList first;
        FieldPairList second;
        int secondResult;
    };
    // A secondResult of 0 marks a duplicate a unique key refuses; PostLog's key spans file path
    // and site, so the same path on another site is inserted.
    const Case cases[] = {
        {kConfigTable, {{"Parameter", "k"}}, {{"Parameter", "k"}}, 0},
        {kSeedDirInfTable, {{"待监控文件夹", "/srv/ftp"}}, {{"待监控文件夹", "/srv/ftp"}}, 0},
        {kIntroductionTable, {{"特征字符串", "abc"}}, {{"特征字符串", "abc"}}, 0},
        {kPostLogTable,
         {{"文件路径", "/a"}, {"网站", "x.org"}},
         {{"文件路径", "/a"}, {"网站", "x.org"}},
         0},
        {kPostLogTable,
         {{"文件路径", "/b"}, {"网站", "x.org"}},
         {{"文件路径", "/b"}, {"网站", "y.org"}},
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Insert(c.table, c.first), 1) << c.table.toStdString();
        EXPECT_EQ(Insert(c.table, c.second), c.secondResult) << c.table.toStdString();
    }
}

TEST(DatabaseOpenTest, FileThatIsNoDatabaseFailsAndStaysAsItWas) {
    Sandbox sandbox;
    RecordingMessageBox messages;
    // The explicit length keeps the embedded zero byte, so all 27 bytes are written and later
    // compared.
    const QByteArray content("Standard Jet DB\0 not really", 27);
    const QString path = sandbox.Write(kDatabaseFileName, content);

    EXPECT_EQ(OpenDatabase(path), 0);
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_EQ(sandbox.Read(path), content);

    // Nothing may be read or written without a connection; the caller hears why.
    const QueryResult result = RunSelect(QStringLiteral("SELECT * FROM config"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.rows.isEmpty());
    EXPECT_EQ(DeleteSelected(QStringLiteral("SELECT * FROM config")), 0);
    EXPECT_EQ(SaveRecord({{"Parameter", "k"}}, kConfigTable, nullptr, 0), 0);
    // Three messages in all across the failed open and the three refused calls.
    EXPECT_EQ(messages.Count(), 3);
}

TEST(DatabaseOpenTest, EmptyFileBecomesANewDatabase) {
    Sandbox sandbox;
    // A zero-length file opens as a new database, unlike the file of wrong content above.
    const QString path = sandbox.Write(kDatabaseFileName, QByteArray());
    ASSERT_EQ(OpenDatabase(path), 1);
    EXPECT_EQ(SaveRecord({{"Parameter", "k"}}, kConfigTable, nullptr, 0), 1);
    CloseDatabase();
}

TEST(DatabaseOpenTest, MissingFolderFails) {
    Sandbox sandbox;
    // The folder is not created, so the open fails instead.
    EXPECT_EQ(OpenDatabase(sandbox.File("no/such/folder/" + kDatabaseFileName)), 0);
}

// A database of the first version gains the work queue when it is opened, and keeps its rows.
TEST_F(DatabaseTest, OlderDatabaseGainsTheWorkQueue) {
    ASSERT_EQ(Insert(kConfigTable, {{"Parameter", "宣传标识"}, {"SetValue", "tag"}}), 1);
    // Dropping the queue and setting user_version to 1 makes the file look like the first version
    // before it is reopened.
    Rows(QStringLiteral("DROP TABLE [WorkQueue]"));
    Rows(QStringLiteral("PRAGMA user_version = 1"));
    CloseDatabase();

    ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1);
    EXPECT_EQ(Rows(QStringLiteral("PRAGMA user_version")), TextRowList{{"2"}});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from [WorkQueue]")), TextRowList{{"0"}});
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM config")), (TextRowList{{"宣传标识", "tag"}}));
}
