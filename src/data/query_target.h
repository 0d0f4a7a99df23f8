#pragma once

#include <QString>

// A control that LoadQuery fills. The dialogs implement it for the plain list ("CListCtrl"), the
// sortable list ("SortableList") and the combo box ("CComboBox"); the kind chooses which of the
// operations below LoadQuery uses.
class QueryTarget {
public:
    virtual ~QueryTarget() = default;
    virtual void SetRedraw(bool on) = 0;

    // List kinds.
    virtual void DeleteAllItems() {}
    virtual int GetItemCount() const { return 0; }
    virtual int GetColumnCount() const { return 0; }
    virtual int InsertItem(int index, const QString& text) {
        (void)index;
        (void)text;
        return -1;
    }
    virtual void SetItemText(int row, int column, const QString& text) {
        (void)row;
        (void)column;
        (void)text;
    }

    // Combo box.
    virtual void ResetContent() {}
    virtual void AddString(const QString& text) { (void)text; }
};
