#include "config/options_store.h"
#include "config/run_settings.h"
#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "data/database.h"
#include "data/table_names.h"

#include <gtest/gtest.h>

namespace {
class ConfigLoadSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRunSettings();
        ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1);
    }
    void TearDown() override {
        CloseDatabase();
        ResetRunSettings();
    }

    void Store(const QString& key, const QString& value) {
        ASSERT_EQ(SaveRecord({{"Parameter", key}, {"SetValue", value}}, kConfigTable, nullptr, 0),
                  1);
    }
    TextRowList ConfigRows() { return SelectRows(QStringLiteral("SELECT * FROM config")); }

    Sandbox sandbox_;
    RecordingMessageBox messages_;
};
}  // namespace

TEST_F(ConfigLoadSaveTest, EmptyTableKeepsTheDefaultsAndSaveWritesSixRowsInOrder) {
    ConfigLoadSave(1);
    EXPECT_EQ(g_autoStart, 0);
    EXPECT_EQ(g_publishInterval, 0);
    EXPECT_EQ(g_promoTag.Get(), QString());

    ConfigLoadSave(0);
    EXPECT_EQ(ConfigRows(), (TextRowList{{"开机自动运行", "0"},
                                         {"自动发布到网站上去", "0"},
                                         {"有FTP辅助校验", "0"},
                                         {"种子设置成私有", "0"},
                                         {"发布多个种子时间间隔", "0"},
                                         {"宣传标识", ""}}));
    EXPECT_EQ(messages_.Count(), 0);
}

TEST_F(ConfigLoadSaveTest, LoadParsesLeadingNumbersAndTakesTheTagAsStored) {
    Store("宣传标识", " [BT之家] ");
    Store("发布多个种子时间间隔", "-15 seconds");
    Store("有FTP辅助校验", "yes");
    Store("种子设置成私有", "2");
    Store("自动发布到网站上去", "1");
    Store("unknown key", "1");
    Store("开机自动运行", "");

    ConfigLoadSave(1);
    EXPECT_EQ(g_autoStart, 0);
    EXPECT_EQ(g_autoPublish, 1);
    EXPECT_EQ(g_ftpCheck, 0);
    EXPECT_EQ(g_privateTorrent, 2);
    EXPECT_EQ(g_publishInterval, -15);
    EXPECT_EQ(g_promoTag.Get(), QStringLiteral(" [BT之家] "));
}

TEST_F(ConfigLoadSaveTest, OnlyTheFirstEightRowsCount) {
    for (int i = 0; i < 7; ++i) Store(QStringLiteral("other %1").arg(i), "1");
    Store("自动发布到网站上去", "1");  // the eighth row: read
    Store("开机自动运行", "1");        // the ninth row: ignored
    ConfigLoadSave(1);
    EXPECT_EQ(g_autoPublish, 1);
    EXPECT_EQ(g_autoStart, 0);
}

TEST_F(ConfigLoadSaveTest, SaveUpdatesStoredRowsAndLoadReadsThemBack) {
    Store("宣传标识", "old");
    Store("开机自动运行", "0");
    g_autoStart = 1;
    g_ftpCheck = 1;
    g_publishInterval = 30;
    g_promoTag.Set(QStringLiteral("it's [新]"));
    ConfigLoadSave(0);
    EXPECT_EQ(ConfigRows().size(), 6);

    ResetRunSettings();
    ConfigLoadSave(1);
    EXPECT_EQ(g_autoStart, 1);
    EXPECT_EQ(g_autoPublish, 0);
    EXPECT_EQ(g_ftpCheck, 1);
    EXPECT_EQ(g_publishInterval, 30);
    EXPECT_EQ(g_promoTag.Get(), QStringLiteral("it's [新]"));
}
