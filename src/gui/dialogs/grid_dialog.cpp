/*
 * Binds a database table to a SortableList and to one input control per column. SetupGrid learns
 * the columns, LoadGridRows fills the list, OnRowChanged copies a selected row into the inputs,
 * and SubmitInputs/SaveInputs write the inputs back as a new or updated row. Subclasses set
 * tableName, keyColumns and inputControls first. Until BindList swaps in the template's list, a
 * hidden list only holds rows in its store, and the steps that update the visible list are
 * skipped.
 */
#include "gui/dialogs/grid_dialog.h"

#include "data/database.h"
#include "gui/dialogs/control_text.h"
#include "gui/dialogs/sortable_list.h"
#include "support/message_box.h"
#include "support/split_text.h"
#include "ui_row_menu.h"

#include <QComboBox>
#include <QCursor>
#include <QMenu>

#include <algorithm>

namespace {
// Applies to every column, including columns with no listed width: 40 or a missing entry becomes
// 60.
constexpr int kMinimumColumnWidth = 60;

const QString kEmptyInput = QStringLiteral("输入信息不能为空，请重新填写！");
const QString kErrorCaption = QStringLiteral("错误");
}  // namespace

GridDialog::GridDialog(int resourceId, QWidget* parent)
    : ColoredDialog(resourceId, parent), list_(new SortableList(this)) {
    // Without a list window in its template the dialog still keeps the table's rows in the
    // list's row store; that list is never shown.
    list_->hide();
}

GridDialog::~GridDialog() = default;

// Deletes the list held so far, attaches the template's list and routes its ItemChanged to
// OnRowChanged; null or the current list is ignored.
void GridDialog::BindList(SortableList* list) {
    if (!list || list == list_) return;
    delete list_;
    list_ = list;
    list_->Attach();
    connect(list_, &SortableList::ItemChanged, this, [this](int row) { OnRowChanged(row); });
}

void GridDialog::WireRowMenu() {
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this] { ShowRowMenu(); });
}

bool GridDialog::ListIsAttached() const { return list_->IsAttached(); }

void GridDialog::SetupGrid() {
    // The column names are all that is wanted here, so no row is read: a large table costs nothing.
    columnNames = RunSelect(QStringLiteral("select * from [%1] where 0").arg(tableName)).columns;
    if (headings.isEmpty()) headings = columnNames;
    if (!list_->IsAttached()) return;
    for (int i = 0; i < headings.size(); ++i) {
        // For example, columnWidths {180, 220} with three headings gives widths 180, 220 and 60.
        const int width = std::max(columnWidths.value(i, kMinimumColumnWidth), kMinimumColumnWidth);
        list_->InsertColumn(i, headings.at(i), width);
    }
}

void GridDialog::LoadGridRows() {
    QueryResult result = RunSelect(QStringLiteral("select * from [%1]").arg(tableName));
    if (!ListIsAttached()) {
        // An unattached list stores the rows as returned, whether or not the select failed.
        list_->SetRows(result.rows);
        return;
    }
    // A statement that failed leaves the list as it was.
    if (result.ok) list_->LoadRows(std::move(result.rows));
}

// Builds the condition from the row's non-empty key cells with single quotes doubled. For example,
// key column Name holding O'Neil gives "where [Name]='O''Neil'".
int GridDialog::DeleteRowInDatabase(int row) {
    QString condition;
    for (int k : keyColumns) {
        const QString text = list_->GetItemText(row, k);
        if (text.isEmpty()) continue;
        QString escaped = text;
        escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
        condition += QStringLiteral(" [%1]='%2' and ").arg(columnNames.value(k), escaped);
    }
    if (condition.isEmpty()) {
        // "where" with nothing after it is no statement; the database would refuse it, so it
        // is not sent, and the row is kept.
        ShowMessage(QStringLiteral("该行的关键字段为空，无法从数据库中删除！"));
        return 0;
    }
    condition.chop(5);  // the last " and "
    return DeleteSelected(QStringLiteral("select * from [%1] where%2").arg(tableName, condition));
}

// Stops at the first empty input, after its message, so the inputs after it are not read.
std::optional<QStringList> GridDialog::CollectInputs() {
    QStringList values;
    for (const QWidget* input : inputControls) {
        const QString text = WindowText(input).trimmed();
        if (text.isEmpty()) {
            ShowMessage(kEmptyInput, kErrorCaption);
            return std::nullopt;
        }
        values.append(text);
    }
    return values;
}

// Returns the first stored row whose given columns all match the values case-insensitively, or -1.
// Missing cells compare as empty text, and an empty column list matches row 0.
int GridDialog::FindRowByColumns(const QStringList& values, const QList<int>& columns) const {
    const TextRowList& rows = list_->GetRowStore();
    for (int i = 0; i < rows.size(); ++i) {
        bool same = true;
        for (int k : columns) {
            if (rows.at(i).value(k).compare(values.value(k), Qt::CaseInsensitive) != 0) {
                same = false;
                break;
            }
        }
        if (same) return i;
    }
    return -1;
}

// A nullopt for duplicateKeys skips the check. With an empty message a duplicate is refused
// silently, and FeatureStringsDialog then falls back to modify.
int GridDialog::SubmitInputs(const std::optional<QList<int>>& duplicateKeys,
                               const QString& duplicateMessage, int modify) {
    const std::optional<QStringList> values = CollectInputs();
    if (!values) return 0;
    if (duplicateKeys && FindRowByColumns(*values, *duplicateKeys) >= 0) {
        if (!duplicateMessage.isEmpty()) ShowMessage(duplicateMessage, kErrorCaption);
        return 0;
    }
    return SaveInputs(*values, modify);
}

// With modify 1 the current list row is updated, matched by all its old cells. Otherwise a listed
// row with equal key columns turns the insert into an update of that row. Otherwise a new row is
// added. The list changes only after SaveRecord succeeds.
int GridDialog::SaveInputs(const QStringList& values, int modify) {
    const FieldPairList pairs = MakeFieldPairs(columnNames, values);
    FieldPairList keys;
    bool haveKeys = false;
    if (modify == 1) {
        // A current row out of range, such as -1 before any selection, writes nothing.
        if (currentRow < 0 || currentRow >= list_->GetItemCount()) return 0;
        TextRow oldRow;
        for (int column = 0; column < list_->GetColumnCount(); ++column)
            oldRow.append(list_->GetItemText(currentRow, column));
        // A row of empty cells would select every row of the table: nothing is written then.
        if (std::all_of(oldRow.cbegin(), oldRow.cend(), [](const QString& c) { return c.isEmpty(); }))
            return 0;
        keys = MakeFieldPairs(columnNames, oldRow);
        haveKeys = true;
    } else {
        // The match ignores case, so "ABC" over a listed "abc" updates that row, and currentRow
        // moves to it.
        const int existing = FindRowByColumns(values, keyColumns);
        if (existing >= 0) {
            modify = 1;
            currentRow = existing;
            keys = MakeFieldPairs(columnNames, list_->GetRowStore().at(existing));
            haveKeys = true;
        }
    }
    if (pairs.isEmpty()) return 0;
    if (SaveRecord(pairs, tableName, haveKeys ? &keys : nullptr, 0) == 0) return 0;

    if (!ListIsAttached()) return 1;
    // Values beyond the list's columns are not shown: 7 values over 6 columns set 6 cells.
    const int n = std::min<int>(values.size(), list_->GetColumnCount());
    if (modify == 1) {
        for (int column = 0; column < n; ++column)
            list_->SetCellText(currentRow, column, values.at(column));
        list_->setFocus();
        list_->SelectOnly(currentRow);
    } else {
        const int row = list_->InsertItem(list_->GetItemCount(), QString());
        for (int column = 0; column < n; ++column) list_->SetCellText(row, column, values.at(column));
        list_->scrollToBottom();
        list_->setFocus();
        list_->SelectOnly(row);
    }
    list_->viewport()->repaint();
    return 1;
}

// Each cell is split on ";". A cell containing ":" is treated as a list of paths; otherwise its
// first piece goes to the input. Null inputs and inputs beyond the list's columns are skipped.
int GridDialog::OnRowChanged(int item) {
    currentRow = item;
    const int columns = std::min<int>(inputControls.size(), list_->GetColumnCount());
    for (int i = 0; i < columns; ++i) {
        QWidget* control = inputControls.at(i);
        if (!control) continue;
        const QString text = list_->GetItemText(currentRow, i);
        QStringList pieces;
        SplitText(text, QStringLiteral(";"), pieces);
        if (text.contains(QLatin1Char(':'))) {
            // Several paths in one cell: a combo box lists them all, an edit keeps the last.
            auto* combo = qobject_cast<QComboBox*>(control);
            for (const QString& piece : pieces) {
                SetWindowText(control, piece);
                if (combo) {
                    combo->addItem(piece);
                    combo->setCurrentIndex(0);
                }
            }
        } else {
            SetWindowText(control, pieces.value(0));
        }
    }
    return 0;
}

void GridDialog::DeleteSelectedRows() {
    deleting_ = list_->GetSelectedRows();
    // From the highest index down, so the indexes still to come stay valid.
    for (auto it = deleting_.crbegin(); it != deleting_.crend(); ++it) {
        // The table row goes before the list item because DeleteRowInDatabase reads the key cells
        // from the list.
        DeleteRowInDatabase(*it);
        list_->DeleteItem(*it);
    }
    deleting_.clear();
}

void GridDialog::ShowRowMenu() {
    QMenu menu(this);
    Ui::RowMenu rowMenu;
    rowMenu.setupUi(&menu);
    // currentRow takes the selection mark before the menu opens; the delete action passes through
    // the virtual OnCommand, so overrides see it.
    currentRow = list_->GetSelectionMark();
    connect(rowMenu.deleteAction, &QAction::triggered, this, [this] { OnCommand(kDeleteCommand); });
    menu.exec(QCursor::pos());
}

void GridDialog::OnCommand(int id) {
    if (id == kDeleteCommand) DeleteSelectedRows();
}
