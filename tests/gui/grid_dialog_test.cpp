/*
 * Drives GridDialog through a small subclass and checks its grid layout, row loading, row
 * selection, input submission and row deletion against a sandbox database table. ProbeDlg builds
 * five inputs and a SortableList and binds the list. In OnInitDialog it sets the key column, input
 * controls and widths, then calls SetupGrid and LoadGridRows. Each test fills rows through the
 * DialogFixture, types into the inputs and calls the dialog's methods either directly or through
 * the list. The messages the dialog shows are read back through the fixture's Messages().
 */
#include "gui/dialogs/grid_dialog.h"
#include "gui/dialogs/sortable_list.h"

#include "dialog_fixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A grid dialog over SeedDirInf whose inputs are edits 1000, 1002, 1003 and 1004 and, for column
// 0 when asked, combo box 1015 instead of edit 1000.
class ProbeDlg : public GridDialog {
public:
    // comboFirst swaps the first input for an editable combo box with id 1015; widths, when given,
    // become the grid's column widths.
    explicit ProbeDlg(bool comboFirst = false, QList<int> widths = {}) : GridDialog(900, nullptr) {
        auto* layout = new QVBoxLayout(this);
        const int first = comboFirst ? 1015 : 1000;
        // The ids are appended in column order, so the i-th entry of inputs_ serves grid column i.
        for (int id : {first, 1002, 1003, 1004, 1005}) {
            QWidget* input = nullptr;
            if (id == 1015) {
                auto* combo = new QComboBox(this);
                combo->setEditable(true);
                input = combo;
            } else {
                input = new QLineEdit(this);
            }
            // SetControlId lets Find look up each widget by its number.
            SetControlId(input, id);
            layout->addWidget(input);
            inputs_.append(input);
        }
        list = new SortableList(this);
        SetControlId(list, 1001);
        list->SetOwnerData(true);
        layout->addWidget(list);
        tableName = kSeedDirInfTable;
        widths_ = widths;
        BindList(list);
    }
    void SetCurrentRow(int row) { currentRow = row; }
    void SetTable(const QString& table) { tableName = table; }
    SortableList* list;

protected:
    int OnInitDialog() override {
        GridDialog::OnInitDialog();
        // Column 0 is the key that adds, modifications and deletes use to match rows.
        keyColumns = {0};
        inputControls = inputs_;
        columnWidths = widths_;
        // The key column, inputs and widths are assigned before SetupGrid builds the columns and
        // LoadGridRows fills them.
        SetupGrid();
        LoadGridRows();
        return 1;
    }

private:
    QList<QWidget*> inputs_;
    QList<int> widths_;
};

class GridDialogTest : public DialogFixture {
protected:
    void AddFolders(int count) {
        // Folder i stores path /w/fi and copy path /ci, so row i of the list and of the table can
        // be checked by name.
        for (int i = 0; i < count; ++i)
            Insert(kSeedDirInfTable, kSeedDirColumns,
                   {QStringLiteral("/w/f%1").arg(i), QStringLiteral("/c%1").arg(i), "无", "1", "0"});
    }
    void Type(ProbeDlg& dlg, const QStringList& texts) {
        const int ids[] = {1000, 1002, 1003, 1004, 1005};
        // Texts go to the edits in column order; with comboFirst, edit 1000 does not exist, so
        // this helper is only used with the all-edit dialog.
        for (int i = 0; i < texts.size(); ++i) Find<QLineEdit>(&dlg, ids[i])->setText(texts.at(i));
    }
};

}  // namespace

TEST_F(GridDialogTest, GridTakesTheTableColumnsWithWidthsOfAtLeastSixty) {
    AddFolders(2);
    ProbeDlg dlg(false, {250, 40, 61});
    dlg.EnsureInitialized();
    EXPECT_EQ(dlg.ColumnNames(), kSeedDirColumns);
    QHeaderView* header = dlg.list->horizontalHeader();
    ASSERT_EQ(header->count(), 5);
    EXPECT_EQ(dlg.list->model()->headerData(0, Qt::Horizontal).toString(), kSeedDirColumns.at(0));
    // Given the widths 250, 40 and 61, the 40 is raised to 60, 250 and 61 are kept, and the two
    // columns without a width get 60.
    const int expected[] = {250, 60, 61, 60, 60};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dlg.list->columnWidth(i), expected[i]) << i;
    EXPECT_EQ(dlg.list->GetItemCount(), 2);
    EXPECT_EQ(dlg.list->GetItemText(1, 1), QStringLiteral("/c1"));
}

TEST_F(GridDialogTest, ReloadThatFailsShowsTheErrorAndLeavesTheListAsItWas) {
    AddFolders(2);
    ProbeDlg dlg;
    dlg.EnsureInitialized();
    // The tick on row 1 shows that a failed reload leaves even the check states untouched.
    dlg.list->SetCheck(1, 1);
    dlg.SetTable(QStringLiteral("NoSuchTable"));
    dlg.LoadGridRows();
    // The database's error text is reported as it is.
    EXPECT_EQ(Messages(), QStringList{"no such table: NoSuchTable"});
    ASSERT_EQ(dlg.list->GetItemCount(), 2);
    EXPECT_EQ(dlg.list->GetItemText(1, 0), QStringLiteral("/w/f1"));
    EXPECT_EQ(dlg.list->GetCheck(1), 1);

    dlg.SetTable(kSeedDirInfTable);
    Insert(kSeedDirInfTable, kSeedDirColumns, {"/w/new", "/c", "无", "1", "0"});
    dlg.LoadGridRows();
    EXPECT_EQ(dlg.list->GetItemCount(), 3);
    // Row 1 was ticked before this load; the successful load clears that tick.
    EXPECT_EQ(dlg.list->GetCheck(1), 0) << "a load starts every row unticked";
}

TEST_F(GridDialogTest, RowChangeFillsInputsPieceByPiece) {
    // Column 0 holds two pieces separated by ';', and column 1 holds abc;def.
    Insert(kSeedDirInfTable, kSeedDirColumns, {"c:\\a;d:\\b", "abc;def", "x", "1", "0"});
    for (bool comboFirst : {false, true}) {
        ProbeDlg dlg(comboFirst);
        dlg.EnsureInitialized();
        // OnRowChanged returns 0 here and makes row 0 the current row.
        EXPECT_EQ(dlg.OnRowChanged(0), 0);
        EXPECT_EQ(dlg.CurrentRow(), 0);
        EXPECT_EQ(Find<QLineEdit>(&dlg, 1002)->text(), QStringLiteral("abc")) << "no colon: first piece";
        if (comboFirst) {
            auto* combo = Find<QComboBox>(&dlg, 1015);
            // The combo box gets every piece of the cell as an item, and the first item is
            // selected.
            ASSERT_EQ(combo->count(), 2);
            EXPECT_EQ(combo->itemText(0), QStringLiteral("c:\\a"));
            EXPECT_EQ(combo->itemText(1), QStringLiteral("d:\\b"));
            EXPECT_EQ(combo->currentIndex(), 0);
        } else {
            EXPECT_EQ(Find<QLineEdit>(&dlg, 1000)->text(), QStringLiteral("d:\\b")) << "last piece wins";
        }
    }
}

TEST_F(GridDialogTest, SelectingARowInTheListReportsIt) {
    AddFolders(3);
    ProbeDlg dlg;
    dlg.show();
    // Selecting through the list alone, without calling OnRowChanged, updates both the current row
    // and the inputs.
    dlg.list->SelectOnly(2);
    EXPECT_EQ(dlg.CurrentRow(), 2);
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1000)->text(), QStringLiteral("/w/f2"));
}

TEST_F(GridDialogTest, InputOfOnlySpacesIsRefusedAndNothingIsWritten) {
    ProbeDlg dlg;
    dlg.EnsureInitialized();
    Type(dlg, {"/w/new", "   ", "x", "1", "0"});
    // The arguments are key columns {0}, no duplicate message, and 0 as used for adds. The
    // three-space second input counts as empty, so the call returns 0.
    EXPECT_EQ(dlg.SubmitInputs(QList<int>{0}, QString(), 0), 0);
    EXPECT_EQ(Messages(), QStringList{"输入信息不能为空，请重新填写！"});
    EXPECT_EQ(messages.All().value(0).caption, QStringLiteral("错误"));
    EXPECT_TRUE(Rows(kSeedDirInfTable).isEmpty());
    EXPECT_EQ(dlg.list->GetItemCount(), 0);
}

TEST_F(GridDialogTest, AddingAnExistingKeyInOtherCaseUpdatesThatRowAndSelectsIt) {
    AddFolders(3);
    ProbeDlg dlg;
    dlg.show();
    Type(dlg, {"/W/F1", "/new", "x", "7", "2"});
    // The key /W/F1 matches /w/f1 in row 1 regardless of case. SaveInputs therefore overwrites row
    // 1 with every typed value, the key included, instead of adding a row.
    EXPECT_EQ(dlg.SaveInputs({"/W/F1", "/new", "x", "7", "2"}, 0), 1);
    const TextRowList rows = Rows(kSeedDirInfTable);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1), (TextRow{"/W/F1", "/new", "x", "7", "2"}));
    EXPECT_EQ(dlg.list->GetItemCount(), 3);
    EXPECT_EQ(dlg.list->GetItemText(1, 1), QStringLiteral("/new"));
    EXPECT_EQ(dlg.list->GetSelectedRows(), QList<int>{1});

    // A duplicate check refuses it instead, with the given message.
    Type(dlg, {"/w/f2", "/z", "x", "7", "2"});
    // With a duplicate message given, a key already in the table is refused with that text, and
    // row 2 keeps /c2.
    EXPECT_EQ(dlg.SubmitInputs(QList<int>{0}, QStringLiteral("重复"), 0), 0);
    EXPECT_EQ(Messages(), QStringList{"重复"});
    EXPECT_EQ(Rows(kSeedDirInfTable).at(2).at(1), QStringLiteral("/c2"));
}

TEST_F(GridDialogTest, AddingANewKeyAppendsAndSelectsTheRow) {
    AddFolders(2);
    ProbeDlg dlg;
    dlg.show();
    Type(dlg, {"/w/new", "/c", "x", "1", "0"});
    EXPECT_EQ(dlg.SubmitInputs(QList<int>{0}, QString(), 0), 1);
    EXPECT_EQ(Rows(kSeedDirInfTable).size(), 3);
    ASSERT_EQ(dlg.list->GetItemCount(), 3);
    EXPECT_EQ(dlg.list->GetItemText(2, 0), QStringLiteral("/w/new"));
    // The new row is the last one, index 2, and it is left as the only selection.
    EXPECT_EQ(dlg.list->GetSelectedRows(), QList<int>{2});
}

TEST_F(GridDialogTest, ModifyWithoutASelectedRowWritesNothing) {
    AddFolders(1);
    ProbeDlg dlg;
    dlg.EnsureInitialized();
    Type(dlg, {"/w/other", "/c", "x", "1", "0"});
    // With no key columns and mode 1, the call modifies the current row. Nothing is written, both
    // before any row is current and with row 5, which lies beyond the single row.
    EXPECT_EQ(dlg.SubmitInputs(std::nullopt, QString(), 1), 0);
    dlg.SetCurrentRow(5);
    EXPECT_EQ(dlg.SubmitInputs(std::nullopt, QString(), 1), 0);
    EXPECT_EQ(Rows(kSeedDirInfTable).at(0).at(0), QStringLiteral("/w/f0"));
}

TEST_F(GridDialogTest, ModifyOfARowOfEmptyCellsDoesNotRewriteTheWholeTable) {
    AddFolders(2);
    ProbeDlg dlg;
    dlg.EnsureInitialized();
    // SetRows replaces the list's contents with a second row of empty cells, while the table keeps
    // its two stored rows.
    dlg.list->SetRows({{"/w/f0", "/c0", "无", "1", "0"}, {"", "", "", "", ""}});
    dlg.SetCurrentRow(1);
    Type(dlg, {"/w/x", "/c", "x", "1", "0"});
    // Modifying the empty row returns 0, and neither stored row changes, so empty cells match no
    // stored row.
    EXPECT_EQ(dlg.SubmitInputs(std::nullopt, QString(), 1), 0);
    EXPECT_EQ(Rows(kSeedDirInfTable).at(0).at(0), QStringLiteral("/w/f0"));
    EXPECT_EQ(Rows(kSeedDirInfTable).at(1).at(0), QStringLiteral("/w/f1"));
}

TEST_F(GridDialogTest, DeletingThreeSelectedRowsRemovesThemHighestFirst) {
    AddFolders(6);
    ProbeDlg dlg;
    dlg.show();
    auto* selection = dlg.list->selectionModel();
    // Rows 1, 3 and 4 are added to one multi-row selection.
    for (int row : {1, 3, 4})
        selection->select(dlg.list->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Deleting from the highest row down keeps the lower indexes valid: after rows 4 and 3 go, row
    // 1 is still /w/f1.
    dlg.DeleteSelectedRows();

    QStringList listed;
    for (int row = 0; row < dlg.list->GetItemCount(); ++row) listed << dlg.list->GetItemText(row, 0);
    EXPECT_EQ(listed, (QStringList{"/w/f0", "/w/f2", "/w/f5"}));
    QStringList stored;
    for (const TextRow& row : Rows(kSeedDirInfTable)) stored << row.at(0);
    // The list and the table end with the same rows in the same order, and no message is shown.
    EXPECT_EQ(stored, listed);
    EXPECT_TRUE(messages.All().isEmpty());
}

TEST_F(GridDialogTest, RowWithEveryKeyCellEmptyDeletesNothing) {
    AddFolders(2);
    ProbeDlg dlg;
    dlg.EnsureInitialized();
    dlg.list->SetRows({{"", "/c0", "", "", ""}, {"/w/f1", "/c1", "", "", ""}});
    // Row 0's key cell is empty, so nothing is deleted, the call returns 0, and one message is
    // shown.
    EXPECT_EQ(dlg.DeleteRowInDatabase(0), 0);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(Rows(kSeedDirInfTable).size(), 2);
    // A key with a quote in it is matched, not broken.
    Insert(kSeedDirInfTable, kSeedDirColumns, {"/w/Tom's", "", "", "", ""});
    dlg.list->SetRows({{"/w/Tom's"}});
    // The key with a single quote deletes its row, taking the table from three rows back to two.
    EXPECT_EQ(dlg.DeleteRowInDatabase(0), 1);
    EXPECT_EQ(Rows(kSeedDirInfTable).size(), 2);
}

TEST_F(GridDialogTest, RowMenuDeleteCommandDeletesTheSelectedRows) {
    AddFolders(3);
    ProbeDlg dlg;
    dlg.show();
    dlg.list->SelectOnly(1);
    QString title;
    // ShowRowMenu blocks in the popup's own event loop, so this zero-delay timer runs while the
    // menu is open and works the menu from inside.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        title = menu->title();
        EXPECT_EQ(dlg.CurrentRow(), 1) << "the selection mark";
        for (QAction* action : menu->actions()) {
            // Command 31111 is the delete entry; triggering it deletes the selected row 1 before
            // the menu is closed.
            if (ControlId(action) == 31111) {
                EXPECT_EQ(action->text(), QStringLiteral("删除"));
                action->trigger();
            }
        }
        menu->close();
    });
    dlg.ShowRowMenu();
    EXPECT_EQ(title, QStringLiteral("删除列表项"));
    // One of the three rows is gone from both the list and the table.
    EXPECT_EQ(dlg.list->GetItemCount(), 2);
    EXPECT_EQ(Rows(kSeedDirInfTable).size(), 2);
}
