#pragma once

#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"
#include "gui/dialogs/browse_for_folder.h"
#include "gui/dialogs/control_id.h"
#include "gui/dialogs/dialog_context.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A program folder with its own database, a recording message box and settings of its own for
// every test.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetPasswordKeyFile(sandbox.File(QStringLiteral("key")));
        ASSERT_EQ(OpenDatabase(sandbox.File(kDatabaseFileName)), 1);
    }
    void TearDown() override {
        SetFolderChooser({});
        CloseDatabase();
        SetPasswordKeyFile(QString());
    }

    // What a dialog is given: the options, the settings of `config` as they are now, and the
    // recorders of what the dialog asks the program to do.
    DialogContext Context() {
        current.Replace(std::make_shared<const RunConfig>(config));
        return DialogContext{options, current, publish, [this] { ++settingsChanges; }};
    }

    static void Insert(const QString& table, const QStringList& columns, const QStringList& values) {
        ASSERT_EQ(SaveRecord(MakeFieldPairs(columns, values), table, nullptr, 0), 1);
    }
    // Every row of a table, in the table's order.
    static TextRowList Rows(const QString& table, const QString& order = QString()) {
        return SelectRows(QStringLiteral("select * from [%1]%2").arg(table, order));
    }
    template <typename T>
    static T* Find(QWidget* dialog, int id) {
        T* control = FindControl<T>(dialog, id);
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& shown : messages.All()) texts << shown.text;
        return texts;
    }

    Sandbox sandbox;
    RecordingMessageBox messages;
    Options options;
    RunConfig config;
    CurrentConfig current;
    std::function<int(const QString&, const QString&, int, const SiteRecord&)> publish;
    int settingsChanges = 0;
};

// The database's own column names, so that tests write rows the way the dialogs read them.
inline const QStringList kSeedDirColumns = {"待监控文件夹", "拷贝另存路径", "过滤字符",
                                            "自动上传CID", "复制另存模式"};
inline const QStringList kPostLogColumns = {"种子路径", "文件路径", "已发布", "添加时间", "CID", "网站"};
inline const QStringList kIntroductionColumns = {"特征字符串", "文件路径"};
