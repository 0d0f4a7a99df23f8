/*
 * Tests for SaveRecord, BuildKeyCondition and MakeFieldPairs, using the DatabaseTest fixture's
 * tables, its Insert and Rows helpers and its messages_ recorder. With mode 0, SaveRecord updates
 * every row that matches the non-empty key values and inserts one row when none match. With mode 1
 * it deletes the matching rows. It returns 1 on success. On failure it returns 0, leaves the table
 * as it was and records one message.
 */
#include "database_fixture.h"

namespace {
const QString kSelectPostLog = QStringLiteral("select * from [PostLog]");

// Builds a PostLog row from the five given columns; in the rows read back by select *, index 1 is
// the file path and index 2 the published flag.
FieldPairList PostLogRow(const QString& file, const QString& site, const QString& published) {
    return {{"种子路径", "/t/" + site + ".torrent"},
            {"文件路径", file},
            {"已发布", published},
            {"CID", "7"},
            {"网站", site}};
}
}  // namespace

// A single quote inside a key value must still match exactly its own row and leave the other row
// untouched.
TEST_F(DatabaseTest, KeyWithASingleQuoteMatchesItsRow) {
    const QString tom = QStringLiteral("D:/Tom's/a.avi");
    ASSERT_EQ(Insert(kPostLogTable, PostLogRow(tom, "x.org", "0")), 1);
    ASSERT_EQ(Insert(kPostLogTable, PostLogRow("Z:/other", "x.org", "0")), 1);

    const FieldPairList keys = {{"文件路径", tom}, {"网站", "x.org"}};
    // The last argument 0 asks for a save; the delete test below passes 1.
    EXPECT_EQ(SaveRecord(PostLogRow(tom, "x.org", "1"), kPostLogTable, &keys, 0), 1);

    // Ordering by path puts "D:/…" before "Z:/…", so index 0 is the quoted path.
    const TextRowList rows = Rows(QStringLiteral("select * from [PostLog] order by [文件路径]"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(1), tom);
    EXPECT_EQ(rows.at(0).at(2), QStringLiteral("1"));
    EXPECT_EQ(rows.at(1).at(2), QStringLiteral("0"));
}

// Keys whose values are all empty add no condition, just like an empty key list.
TEST_F(DatabaseTest, AllEmptyKeysInsertTheFirstRowThenRewriteEveryRow) {
    const FieldPairList emptyKeys = {{"种子自动存放目录", ""}};
    // The table is still empty, so nothing matches and the row is inserted.
    ASSERT_EQ(SaveRecord({{"种子自动存放目录", "/first"}}, kGlobalsetTable, &emptyKeys, 0), 1);
    EXPECT_EQ(Rows(QStringLiteral("select [种子自动存放目录] from [Globalset]")),
              TextRowList{{"/first"}});

    ASSERT_EQ(Insert(kGlobalsetTable, {{"种子自动存放目录", "/second"}}), 1);
    const FieldPairList noKeys;
    // An empty key list means no condition, so both rows are overwritten. The '|' inside the
    // tracker value is stored unchanged.
    ASSERT_EQ(SaveRecord({{"种子自动存放目录", "/t"}, {"Tracker", "http://a|http://b"}},
                         kGlobalsetTable, &noKeys, 0),
              1);
    EXPECT_EQ(Rows(QStringLiteral("select [种子自动存放目录], [Tracker] from [Globalset]")),
              (TextRowList{{"/t", "http://a|http://b"}, {"/t", "http://a|http://b"}}));
}

TEST_F(DatabaseTest, EveryMatchingRowIsUpdatedAndNoMatchInsertsOne) {
    for (const char* file : {"/1", "/2", "/3"})
        ASSERT_EQ(Insert(kPostLogTable, PostLogRow(file, "x.org", "0")), 1);
    ASSERT_EQ(Insert(kPostLogTable, PostLogRow("/4", "x.org", "1")), 1);

    const FieldPairList unpublished = {{"已发布", "0"}};
    // Rows /1, /2 and /3 have 已发布 "0" and get CID 9. Row /4 has "1", is skipped, and keeps CID 7.
    EXPECT_EQ(SaveRecord({{"CID", "9"}}, kPostLogTable, &unpublished, 0), 1);
    EXPECT_EQ(Rows(QStringLiteral("select [文件路径] from [PostLog] where [CID]='9'")),
              (TextRowList{{"/1"}, {"/2"}, {"/3"}}));

    const FieldPairList nothing = {{"文件路径", "/5"}, {"网站", "x.org"}};
    // No row has /5, so one row is inserted, giving 4 + 1 = 5 rows.
    EXPECT_EQ(SaveRecord(PostLogRow("/5", "x.org", "0"), kPostLogTable, &nothing, 0), 1);
    EXPECT_EQ(Rows(kSelectPostLog).size(), 5);
}

TEST_F(DatabaseTest, TwoSitesOfOneFileStaySeparate) {
    ASSERT_EQ(Insert(kPostLogTable, PostLogRow("/f", "x.org", "0")), 1);
    ASSERT_EQ(Insert(kPostLogTable, PostLogRow("/f", "y.org", "0")), 1);
    const FieldPairList keys = {{"文件路径", "/f"}, {"网站", "y.org"}};
    // Both key columns must match, so only the y.org row changes.
    ASSERT_EQ(SaveRecord(PostLogRow("/f", "y.org", "1"), kPostLogTable, &keys, 0), 1);
    EXPECT_EQ(Rows(QStringLiteral("select [网站], [已发布] from [PostLog] order by [网站]")),
              (TextRowList{{"x.org", "0"}, {"y.org", "1"}}));
}

TEST_F(DatabaseTest, ValuesAreStoredVerbatimWhateverTheyHold) {
    // The value holds quotes, an SQL comment, a format specifier and non-ASCII text. The final
    // read finds it unchanged and still only one row in config.
    const QString tricky = QStringLiteral("x'); delete from [config]; -- \"%s\" 中文");
    ASSERT_EQ(Insert(kConfigTable, {{"Parameter", "宣传标识"}, {"SetValue", tricky}}), 1);
    const FieldPairList keys = {{"Parameter", "宣传标识"}};
    ASSERT_EQ(
        SaveRecord({{"Parameter", "宣传标识"}, {"SetValue", tricky + "2"}}, kConfigTable, &keys, 0),
        1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM config")),
              (TextRowList{{"宣传标识", tricky + "2"}}));
}

TEST_F(DatabaseTest, DeleteRemovesTheMatchingRowsAndSucceedsWhenNoneMatch) {
    ASSERT_EQ(Insert(kPostLogTable, PostLogRow("/f", "x.org", "0")), 1);
    ASSERT_EQ(Insert(kPostLogTable, PostLogRow("/f", "y.org", "0")), 1);
    const FieldPairList none = {{"文件路径", "/none"}, {"网站", "x.org"}};
    // In delete mode the field list plays no part. When no row matches, the call still returns 1
    // and both rows remain.
    EXPECT_EQ(SaveRecord({{"已发布", "ignored"}}, kPostLogTable, &none, 1), 1);
    EXPECT_EQ(Rows(kSelectPostLog).size(), 2);

    const FieldPairList one = {{"文件路径", "/f"}, {"网站", "x.org"}};
    EXPECT_EQ(SaveRecord({{"已发布", "ignored"}}, kPostLogTable, &one, 1), 1);
    EXPECT_EQ(Rows(QStringLiteral("select [网站] from [PostLog]")), TextRowList{{"y.org"}});
    // Neither delete reports anything.
    EXPECT_EQ(messages_.Count(), 0);
}

TEST_F(DatabaseTest, FailedWriteShowsTheConflictCaptionAndChangesNothing) {
    ASSERT_EQ(Insert(kConfigTable, {{"Parameter", "开机自动运行"}, {"SetValue", "1"}}), 1);
    ASSERT_EQ(Insert(kConfigTable, {{"Parameter", "有FTP辅助校验"}, {"SetValue", "0"}}), 1);

    // Rewriting every row with one Parameter breaks its uniqueness at the second row; the first
    // row's change is rolled back with it.
    const FieldPairList allRows;
    // The update fails with 0 and the whole change is undone.
    EXPECT_EQ(
        SaveRecord({{"Parameter", "开机自动运行"}, {"SetValue", "5"}}, kConfigTable, &allRows, 0),
        0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM config")),
              (TextRowList{{"开机自动运行", "1"}, {"有FTP辅助校验", "0"}}));
    ASSERT_EQ(messages_.Count(), 1);
    const QString error = QStringLiteral("UNIQUE constraint failed: config.Parameter");
    EXPECT_EQ(messages_.All().at(0).text, error);
    // The caption puts the first saved field, its value and the database error inside parentheses,
    // followed by a fixed text.
    EXPECT_EQ(messages_.All().at(0).caption,
              "(Parameter:开机自动运行:" + error + ")主键冲突，可能有相关记录已经添加！");

    // With null keys, a column the table lacks fails, and the message text is the database's own
    // error.
    EXPECT_EQ(SaveRecord({{"NoColumn", "v"}}, kConfigTable, nullptr, 0), 0);
    EXPECT_EQ(messages_.All().at(1).text,
              QStringLiteral("table config has no column named NoColumn"));
    // An unknown table fails too, giving the third message; config keeps its two rows.
    EXPECT_EQ(SaveRecord({{"Parameter", "v"}}, QStringLiteral("NoTable"), nullptr, 0), 0);
    EXPECT_EQ(messages_.Count(), 3);
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM config")).size(), 2);
}

// BuildKeyCondition drops keys with empty values and writes each remaining one as "
// [name]='value'" with single quotes doubled. Terms are joined with " and ", and the leading
// spaces give a double space between terms. A name containing ']' is wrapped in double quotes
// instead of brackets.
TEST(BuildKeyConditionTest, NonEmptyKeysWithQuotesDoubled) {
    struct Case {
        FieldPairList keys;
        QString condition;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"a", ""}, {"b", ""}}, ""},
        {{{"文件路径", "D:/Tom's/a.avi"}}, " [文件路径]='D:/Tom''s/a.avi'"},
        // Each term brings its own leading space after the previous " and ".
        {{{"a", "1"}, {"b", ""}, {"c", "''"}}, " [a]='1' and  [c]=''''''"},
        {{{"odd]name", "1"}}, " \"odd]name\"='1'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildKeyCondition(c.keys), c.condition) << c.condition.toStdString();
}

// MakeFieldPairs pairs names with values by position and stops at the shorter list: five and seven
// give five pairs in either order, and an empty list gives none.
TEST(MakeFieldPairsTest, PairsUpToTheShorterList) {
    const QStringList five = {"a", "b", "c", "d", "e"};
    const QStringList seven = {"1", "2", "3", "4", "5", "6", "7"};
    const FieldPairList pairs = MakeFieldPairs(five, seven);
    ASSERT_EQ(pairs.size(), 5);
    EXPECT_EQ(pairs.at(0), (FieldPair{"a", "1"}));
    EXPECT_EQ(pairs.at(4), (FieldPair{"e", "5"}));
    EXPECT_EQ(MakeFieldPairs(seven, five).size(), 5);
    EXPECT_TRUE(MakeFieldPairs({}, seven).isEmpty());
}
