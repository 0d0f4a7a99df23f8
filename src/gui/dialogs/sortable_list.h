#pragma once

#include "data/field_pair.h"

#include <QList>
#include <QTableView>

class SortHeaderView;
class ListRowModel;

// The report list of the grid dialogs. Its row store is the only copy of the texts: in virtual
// (owner-data) mode the view asks the store for the visible rows only; in plain mode the store
// mirrors every item. It sorts by a header click (number-aware), shows a check image per row when
// asked to, and finds rows by a typed first letter.
class SortableList : public QTableView {
    Q_OBJECT
    // The owner-data style of the template; read when the list is attached and whenever it is
    // changed through the control.
    Q_PROPERTY(bool ownerData READ OwnerData WRITE SetOwnerData)
public:
    explicit SortableList(QWidget* parent = nullptr);
    ~SortableList() override;

    // Before attaching: whether rows show a check image, and the bitmap resource they come from
    // (134 is the empty square and the tick).
    void SetListOptions(int checkImages, int imageBitmapId);
    // Binds the template's control: full-row selection, grid lines, multiple selection, the sort
    // header, the check images.
    void Attach();
    bool IsAttached() const { return attached_; }

    bool OwnerData() const { return ownerDataStyle_; }
    void SetOwnerData(bool on);
    int IsVirtual() const { return virtualMode_ ? 1 : 0; }

    int InsertColumn(int column, const QString& heading, int width);
    int SetCellText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool DeleteItem(int row);
    // Replaces the rows (filters): check states keep their positions, new rows are unticked.
    void SetRows(const TextRowList& rows);
    const TextRowList& GetRowStore() const;

    void SetCheck(int row, int value);
    int GetCheck(int row) const;
    void ToggleCheck(int row);

    // First row at or after `start` (wrapping round) whose first cell begins with the first
    // character of `text`, or with that character's code minus 32; -1 when none.
    int FindItem(const QString& text, int start) const;

    // Ascending indexes of the selected rows; the selection mark (-1 when none).
    QList<int> GetSelectedRows() const;
    int GetSelectionMark() const;
    // Clears the selection, then selects, focuses and shows `row`.
    void SelectOnly(int row);

    SortHeaderView* SortHeader() const { return header_; }
    int SortColumn() const { return sortColumn_; }
    int SortAscending() const { return sortAscending_; }
    void OnColumnClick(int column);

    // Shows the rows of a query in place of the old ones, all unticked, in one reset of the view.
    // Each row takes as many cells as the list has columns (at least one); cells beyond its own
    // stay empty.
    void LoadRows(TextRowList rows);
    void DeleteAllItems();
    int GetItemCount() const;
    int GetColumnCount() const;
    int InsertItem(int index, const QString& text);

signals:
    // Any change of the current row (the item-changed notification of the grid dialogs).
    void ItemChanged(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    bool OnCheckImage(const QPoint& pos, const QModelIndex& index) const;

    ListRowModel* model_;
    SortHeaderView* header_;
    int imageBitmapId_ = 0;
    int checkImages_ = 0;
    bool ownerDataStyle_ = false;
    bool virtualMode_ = false;
    bool attached_ = false;
    int sortColumn_ = -1;
    int sortAscending_ = 1;
};
