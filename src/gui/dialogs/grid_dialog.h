#pragma once

#include "data/field_pair.h"
#include "gui/dialogs/colored_dialog.h"

#include <QList>
#include <QStringList>

#include <optional>

class SortableList;

// A dialog bound to one database table: the table in a sortable list, the selected row copied
// into input controls (one per column), the inputs written back as a new or changed row, selected
// rows deleted. Everything is written at once; nothing is deferred.
class GridDialog : public ColoredDialog {
    Q_OBJECT
public:
    static constexpr int kDeleteCommand = 31111;  // the row menu's "删除", by its control id

    GridDialog(int resourceId, QWidget* parent);
    ~GridDialog() override;

    // Learns the table's column names and makes the list's columns.
    void SetupGrid();
    // Fills the list (or, without a list window, its row store) from the whole table.
    void LoadGridRows();
    // Deletes the table rows whose key columns hold the list row's key cells; 1 or 0.
    int DeleteRowInDatabase(int row);
    // The trimmed texts of the input controls, or nothing after telling the operator that one
    // is empty.
    std::optional<QStringList> CollectInputs();
    // Collects, refuses a duplicate of the listed rows on duplicateKeys (showing
    // duplicateMessage unless it is empty), then saves; 1 or 0.
    int SubmitInputs(const std::optional<QList<int>>& duplicateKeys,
                     const QString& duplicateMessage, int modify);
    // Writes the values as a new row (or over the listed row with the same key columns), or with
    // modify over the current row; updates and selects the list row. 1 or 0.
    int SaveInputs(const QStringList& values, int modify);

    // The list reports a change of row: the row's cells go to the input controls. Returns 0.
    virtual int OnRowChanged(int item);
    // Deletes every selected row from the table and the list, highest index first.
    virtual void DeleteSelectedRows();
    // The row menu at the cursor; its command comes back through OnCommand.
    void ShowRowMenu();
    // Commands routed by the base before the dialog's own: kDeleteCommand deletes the selected
    // rows.
    virtual void OnCommand(int id);

    SortableList* List() const { return list_; }
    int CurrentRow() const { return currentRow; }
    const TextRow& ColumnNames() const { return columnNames; }
    const QString& TableName() const { return tableName; }

protected:
    // The template's list takes the place of the hidden one the dialog starts with.
    void BindList(SortableList* list);
    // A right click on the list opens the row menu.
    void WireRowMenu();

    QList<int> keyColumns;
    // One input per column, in column order.
    QList<QWidget*> inputControls;
    int currentRow = -1;
    QString tableName;
    TextRow columnNames;
    TextRow headings;
    QList<int> columnWidths;

private:
    int FindRowByColumns(const QStringList& values, const QList<int>& columns) const;
    bool ListIsAttached() const;

    SortableList* list_;
    QList<int> deleting_;
};
