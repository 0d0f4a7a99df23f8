#pragma once

#include "data/field_pair.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QStringList>

#include <vector>

// The row store of the sortable list: every row's texts and its check state. The view asks only
// for the cells it shows.
class ListRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListRowModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int InsertColumn(int column, const QString& heading);
    QString Heading(int column) const { return headings_.value(column); }

    int InsertRow(int row, const TextRow& cells);
    bool SetCell(int row, int column, const QString& text);
    QString Cell(int row, int column) const;
    bool RemoveRow(int row);
    void RemoveAllRows();
    // Replaces every row in one reset, so a load of many rows costs no per-row notification. Each
    // row keeps the cells that have a column and is padded to the column count (at least one
    // cell); every check state is 0.
    void LoadRows(TextRowList rows);
    // Replaces the rows; check states keep their positions, new ones are 0.
    void ReplaceRows(const TextRowList& rows);
    // Puts the rows in the given order (order[j] = the old index of the row that goes to j).
    // Check states and the view's selection move with the rows when carryState is true and stay
    // at their positions otherwise.
    void Reorder(const std::vector<int>& order, bool carryState);

    const TextRowList& Rows() const { return rows_; }
    int Check(int row) const;
    bool SetCheckState(int row, int value);

    void SetCheckImages(const QPixmap& unticked, const QPixmap& ticked);
    bool HasCheckImages() const { return !unticked_.isNull(); }

private:
    QStringList headings_;
    TextRowList rows_;
    QList<int> checks_;
    QPixmap unticked_;
    QPixmap ticked_;
};
