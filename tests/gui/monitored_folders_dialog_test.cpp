/*
 * Tests MonitoredFoldersDialog, which lists the monitored folder rows and edits them through its
 * inputs. Each test opens the dialog on the fixture's context, with copyToDir pointing into the
 * sandbox. It then changes the inputs, found by control number, and clicks button 1 to submit. The
 * checks read back the table rows and the recorded messages. A submit tries an add and then a
 * modify, and shows its success message after both.
 */
#include "gui/dialogs/monitored_folders_dialog.h"
#include "gui/dialogs/sortable_list.h"

#include "dialog_fixture.h"
#include "input_events.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

class MonitoredFoldersDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // This is set before any dialog is made, since the dialog shows it as the default of input
        // 1007.
        config.copyToDir = sandbox.File(QStringLiteral("bt"));
    }
    QLineEdit* Edit(MonitoredFoldersDialog& dlg, int id) { return Find<QLineEdit>(&dlg, id); }
    void Submit(MonitoredFoldersDialog& dlg) { Find<QPushButton>(&dlg, 1)->click(); }
};

}  // namespace

TEST_F(MonitoredFoldersDialogTest, OpensWithItsDefaultsAndEveryRow) {
    Insert(kSeedDirInfTable, kSeedDirColumns, {"/w/a", "/c", "无", "1", "0"});
    MonitoredFoldersDialog dlg(Context());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("增加监控目录"));
    EXPECT_EQ(Edit(dlg, 1000)->text(), QString());
    EXPECT_EQ(Edit(dlg, 1007)->text(), config.copyToDir);
    EXPECT_EQ(Edit(dlg, 1002)->text(), QStringLiteral("sample"));
    EXPECT_EQ(Edit(dlg, 1005)->text(), QStringLiteral("2"));
    EXPECT_EQ(Edit(dlg, 1006)->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.BackgroundColour(), QColor(200, 200, 108));
    auto* list = Find<SortableList>(&dlg, 1001);
    // The list reports IsVirtual as 1, and the one stored row is loaded when the dialog opens.
    EXPECT_EQ(list->IsVirtual(), 1);
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("拷贝另存路径"));
    EXPECT_EQ(list->columnWidth(0), 250);
}

TEST_F(MonitoredFoldersDialogTest, AllFieldsClearedStoresTheDefaults) {
    MonitoredFoldersDialog dlg(Context());
    dlg.show();
    for (int id : {1000, 1007, 1002, 1005, 1006}) Edit(dlg, id)->clear();
    // Button 1 submits the inputs.
    Submit(dlg);
    const TextRowList rows = Rows(kSeedDirInfTable);
    ASSERT_EQ(rows.size(), 1);
    // Cleared fields are stored as their defaults: c:\httpd for the folder, copyToDir, 无, 123 and
    // 0. The 123 differs from the 2 shown when the dialog opens.
    EXPECT_EQ(rows.at(0), (TextRow{"c:\\httpd", config.copyToDir, "无", "123", "0"}));
    EXPECT_EQ(Messages(), QStringList{"提交成功，设置将在软件重新启动后生效！"});
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
}

TEST_F(MonitoredFoldersDialogTest, ListedFolderInOtherCaseOverwritesTheSelectedRow) {
    Insert(kSeedDirInfTable, kSeedDirColumns, {"/w/A", "/c", "无", "1", "0"});
    Insert(kSeedDirInfTable, kSeedDirColumns, {"/w/b", "/c", "无", "1", "0"});
    MonitoredFoldersDialog dlg(Context());
    dlg.show();
    Find<SortableList>(&dlg, 1001)->SelectOnly(1);  // fills the inputs from /w/b
    Edit(dlg, 1000)->setText(QStringLiteral("/W/a"));
    Edit(dlg, 1005)->setText(QStringLiteral("9"));
    // /W/a matches /w/A regardless of case, yet the submit writes into the selected row 1 rather
    // than into row 0.
    Submit(dlg);
    const TextRowList rows = Rows(kSeedDirInfTable);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(0), QStringLiteral("/w/A"));
    EXPECT_EQ(rows.at(0).at(3), QStringLiteral("1"));
    EXPECT_EQ(rows.at(1), (TextRow{"/W/a", "/c", "无", "9", "0"})) << "the selected row took it";
}

TEST_F(MonitoredFoldersDialogTest, SpacesAreNotReplacedByDefaultsAndReachTheEmptyCheck) {
    MonitoredFoldersDialog dlg(Context());
    dlg.show();
    Edit(dlg, 1000)->setText(QStringLiteral("/w/x"));
    // Two spaces are not empty, so no default replaces them, yet the empty check still refuses
    // them.
    Edit(dlg, 1002)->setText(QStringLiteral("  "));
    Submit(dlg);
    EXPECT_TRUE(Rows(kSeedDirInfTable).isEmpty());
    // The add and then the modify attempt each report it; the submit message still follows.
    EXPECT_EQ(Messages(), (QStringList{"输入信息不能为空，请重新填写！", "输入信息不能为空，请重新填写！",
                                       "提交成功，设置将在软件重新启动后生效！"}));
}

TEST_F(MonitoredFoldersDialogTest, LeavingTheCopyToFieldCreatesItsFolder) {
    MonitoredFoldersDialog dlg(Context());
    dlg.show();
    // The dialog must be the active window for focus changes to reach its edits as focus events.
    QApplication::setActiveWindow(&dlg);
    const QString folder = sandbox.File(QStringLiteral("made"));
    const QString impossible = sandbox.File(QStringLiteral("no/such/levels"));
    for (const QString& path : {folder, impossible}) {
        Edit(dlg, 1007)->setFocus();
        Edit(dlg, 1007)->setText(path);
        // Moving the focus away from input 1007 creates the folder it names.
        Edit(dlg, 1002)->setFocus();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(impossible)) << "one level only, and no message";
    EXPECT_TRUE(messages.All().isEmpty());
}

TEST_F(MonitoredFoldersDialogTest, BrowseFillsTheFieldAndCancelEmptiesIt) {
    MonitoredFoldersDialog dlg(Context());
    dlg.show();
    QString shownTitle, shownStart;
    QString answer = QStringLiteral("/chosen/folder");
    // The chooser stands in for the folder dialog: it records the title and start folder and
    // returns the test's answer.
    SetFolderChooser([&](QWidget*, const QString& title, const QString& start) {
        shownTitle = title;
        shownStart = start;
        return answer;
    });
    // Button 1003 browses for input 1000.
    Find<QPushButton>(&dlg, 1003)->click();
    EXPECT_EQ(Edit(dlg, 1000)->text(), answer);
    EXPECT_EQ(shownTitle, QStringLiteral("选择文件夹"));
    EXPECT_EQ(QDir(shownStart), QDir(sandbox.Path()));
    answer.clear();
    // Button 1004 browses for input 1007, and an empty answer, as after a cancel, empties that
    // field.
    Find<QPushButton>(&dlg, 1004)->click();
    EXPECT_EQ(Edit(dlg, 1007)->text(), QString());
}
