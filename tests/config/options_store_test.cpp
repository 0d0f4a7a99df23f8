/*
 * Tests loading and saving the options through the config table of a fresh sandboxed database:
 * defaults on an empty table, how stored text becomes values, that only the first eight rows are
 * read, round trips, and that saving writes only what changed. SetUp opens the database and
 * TearDown closes it.
 */
#include "config/options_store.h"
#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "data/database.h"
#include "data/table_names.h"

#include <gtest/gtest.h>

namespace {
class OptionsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1); }
    void TearDown() override { CloseDatabase(); }

    // Adds one config row directly, without SaveOptions, so a test seeds exactly the stored text
    // it needs; rows are added in call order, which the eighth-row test relies on.
    void Store(const QString& key, const QString& value) {
        ASSERT_EQ(SaveRecord({{"Parameter", key}, {"SetValue", value}}, kConfigTable, nullptr, 0),
                  1);
    }
    TextRowList ConfigRows() { return SelectRows(QStringLiteral("SELECT * FROM config")); }

    Sandbox sandbox_;
    RecordingMessageBox messages_;
    Options options_;
};
}  // namespace

TEST_F(OptionsStoreTest, EmptyTableKeepsTheDefaultsAndSaveWritesSixRowsInOrder) {
    LoadOptions(options_);
    EXPECT_EQ(options_.autoStart, 0);
    EXPECT_EQ(options_.publishInterval, 0);
    EXPECT_EQ(options_.PromoTag(), QString());

    SaveOptions(options_);
    EXPECT_EQ(ConfigRows(), (TextRowList{{"开机自动运行", "0"},
                                         {"自动发布到网站上去", "0"},
                                         {"有FTP辅助校验", "0"},
                                         {"种子设置成私有", "0"},
                                         {"发布多个种子时间间隔", "0"},
                                         {"宣传标识", ""}}));
    EXPECT_EQ(messages_.Count(), 0);
}

// Traced: '-15 seconds' gives -15 and 'yes' gives 0, so only a leading number counts; '2' stays 2
// rather than becoming a flag; the empty autostart value gives 0; the unknown key is ignored; the
// tag keeps its outer spaces.
TEST_F(OptionsStoreTest, LoadParsesLeadingNumbersAndTakesTheTagAsStored) {
    Store("宣传标识", " [BT之家] ");
    Store("发布多个种子时间间隔", "-15 seconds");
    Store("有FTP辅助校验", "yes");
    Store("种子设置成私有", "2");
    Store("自动发布到网站上去", "1");
    Store("unknown key", "1");
    Store("开机自动运行", "");

    LoadOptions(options_);
    EXPECT_EQ(options_.autoStart, 0);
    EXPECT_EQ(options_.autoPublish, 1);
    EXPECT_EQ(options_.ftpCheck, 0);
    EXPECT_EQ(options_.privateTorrent, 2);
    EXPECT_EQ(options_.publishInterval, -15);
    EXPECT_EQ(options_.PromoTag(), QStringLiteral(" [BT之家] "));
}

// Seven unrelated rows come first, so the autopublish row is the eighth and is read, while the
// autostart row after it is not.
TEST_F(OptionsStoreTest, OnlyTheFirstEightRowsCount) {
    for (int i = 0; i < 7; ++i) Store(QStringLiteral("other %1").arg(i), "1");
    Store("自动发布到网站上去", "1");  // the eighth row: read
    Store("开机自动运行", "1");        // the ninth row: ignored
    LoadOptions(options_);
    EXPECT_EQ(options_.autoPublish, 1);
    EXPECT_EQ(options_.autoStart, 0);
}

// The tag holds an apostrophe and brackets, so the round trip also shows such text survives; two
// seeded rows plus four added give six.
TEST_F(OptionsStoreTest, SaveUpdatesStoredRowsAndLoadReadsThemBack) {
    Store("宣传标识", "old");
    Store("开机自动运行", "0");
    options_.autoStart = 1;
    options_.ftpCheck = 1;
    options_.publishInterval = 30;
    options_.SetPromoTag(QStringLiteral("it's [新]"));
    SaveOptions(options_);
    EXPECT_EQ(ConfigRows().size(), 6);

    Options reloaded;
    LoadOptions(reloaded);
    EXPECT_EQ(reloaded.autoStart, 1);
    EXPECT_EQ(reloaded.autoPublish, 0);
    EXPECT_EQ(reloaded.ftpCheck, 1);
    EXPECT_EQ(reloaded.publishInterval, 30);
    EXPECT_EQ(reloaded.PromoTag(), QStringLiteral("it's [新]"));
}

// Saving is a synchronous commit per changed value; what is stored as it is costs none.
TEST_F(OptionsStoreTest, OnlyChangedValuesAreWritten) {
    // SQLite's total_changes() counts rows changed on this connection since it opened, so the
    // difference between two readings is the number of writes in between.
    const auto changes = [&] { return SelectRows(QStringLiteral("SELECT total_changes()")).at(0).at(0).toInt(); };
    Store("开机自动运行", "0");
    Store("宣传标识", "old");
    const int before = changes();
    SaveOptions(options_);
    EXPECT_EQ(changes() - before, 5);  // four rows added, the tag's set; the stored 0 is kept

    const int saved = changes();
    SaveOptions(options_);
    EXPECT_EQ(changes(), saved);

    options_.SetPromoTag(QStringLiteral("新"));
    SaveOptions(options_);
    EXPECT_EQ(changes() - saved, 1);
    Options reloaded;
    LoadOptions(reloaded);
    EXPECT_EQ(reloaded.PromoTag(), QStringLiteral("新"));
    EXPECT_EQ(reloaded.autoStart, 0);
}
