#pragma once

#include "data/field_pair.h"
#include "gui/dialogs/colored_dialog.h"

#include <QList>
#include <QStringList>

#include <optional>

class SortableList;

// A dialog bound to one database table: the table in a sortable list (control 1001), the
// selected row copied into input controls (one per column), the inputs written back as a new or
// changed row, selected rows deleted. Everything is written at once; nothing is deferred.
class GridDialog : public ColoredDialog {
    Q_OBJECT
public:
    static constexpr int kDeleteCommand = 31111;  // row menu "删除"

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
    // The row menu (169) at the cursor; its command comes back through OnCommand.
    void ShowRowMenu();
    // Commands routed by the base before the dialog's own: 31111 deletes the selected rows.
    virtual void OnCommand(int id);

    SortableList* List() const { return list_; }
    int CurrentRow() const { return currentRow; }
    const TextRow& ColumnNames() const { return columnNames; }
    const QString& TableName() const { return tableName; }
    // The template control with the given id, or nullptr.
    QWidget* Control(int id) const;

protected:
    // The data exchange of control 1001: the list becomes the dialog's list window.
    void BindList(SortableList* list);
    // Right click on list 1001 opens the row menu.
    void WireRowMenu();

    int useList = 1;
    QList<int> keyColumns;
    QList<int> inputControls;
    int currentRow = -1;
    QString tableName;
    TextRow columnNames;
    TextRow headings;
    QList<int> columnWidths;

private:
    int FindRowByColumns(const QStringList& values, const QList<int>& columns) const;
    bool ListIsWindow() const;

    SortableList* list_;
    QList<int> deleting_;
};
