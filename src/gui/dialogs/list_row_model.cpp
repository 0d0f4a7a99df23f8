/*
 * Holds a table of text rows for a Qt view, with one integer check state per row and optional tick
 * images drawn in the first column. The headings set the column count, and a row may be shorter
 * than that; its missing cells read as empty. Every change goes through the matching begin/end or
 * reset notifications. rows_ and checks_ are inserted, removed, cleared and replaced together, so
 * they keep the same length and the same indexes.
 */
#include "gui/dialogs/list_row_model.h"

ListRowModel::ListRowModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListRowModel::rowCount(const QModelIndex& parent) const {
    // Flat table: only the invisible root has children, so any valid parent reports zero rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant ListRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return QVariant();
    // value() gives an empty string for a column the row lacks, so a short row shows blank cells.
    if (role == Qt::DisplayRole) return rows_.at(index.row()).value(index.column());
    if (role == Qt::DecorationRole && index.column() == 0 && HasCheckImages())
        return checks_.value(index.row()) == 1 ? ticked_ : unticked_;
    return QVariant();
}

QVariant ListRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return headings_.value(section);
    return QVariant();
}

int ListRowModel::InsertColumn(int column, const QString& heading) {
    // Out-of-range positions are clamped; with three headings, 9 inserts at 3 (an append) and -2
    // at 0. The position actually used is returned.
    column = std::clamp(column, 0, static_cast<int>(headings_.size()));
    beginInsertColumns(QModelIndex(), column, column);
    headings_.insert(column, heading);
    for (TextRow& row : rows_) {
        // A row that reaches the insertion point gets an empty cell there; a shorter row is left
        // as it is and still reads empty there.
        if (row.size() >= column) row.insert(column, QString());
    }
    endInsertColumns();
    return column;
}

int ListRowModel::InsertRow(int row, const TextRow& cells) {
    row = std::clamp(row, 0, static_cast<int>(rows_.size()));
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(row, cells);
    // A new row starts unticked, at the same index as its cells, so the two lists stay aligned.
    checks_.insert(row, 0);
    endInsertRows();
    return row;
}

bool ListRowModel::SetCell(int row, int column, const QString& text) {
    // Only existing cells can be written; a column past a short row's end returns false instead of
    // growing the row.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size()) return false;
    rows_[row][column] = text;
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
    return true;
}

QString ListRowModel::Cell(int row, int column) const {
    if (row < 0 || row >= rows_.size()) return QString();
    return rows_.at(row).value(column);
}

bool ListRowModel::RemoveRow(int row) {
    if (row < 0 || row >= rows_.size()) return false;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    checks_.removeAt(row);
    endRemoveRows();
    return true;
}

void ListRowModel::RemoveAllRows() {
    beginResetModel();
    rows_.clear();
    checks_.clear();
    endResetModel();
}

void ListRowModel::LoadRows(TextRowList rows) {
    const qsizetype columns = headings_.size();
    for (TextRow& row : rows) {
        // Two resizes: first cut to the column count, then pad. With three columns, a five-cell
        // row keeps cells 0 to 2 and a one-cell row gains two empty cells. With no columns, every
        // row becomes one empty cell.
        row.resize(std::min(row.size(), columns));
        row.resize(std::max<qsizetype>(1, columns));
    }
    beginResetModel();
    rows_ = std::move(rows);
    checks_ = QList<int>(rows_.size(), 0);
    endResetModel();
}

void ListRowModel::ReplaceRows(const TextRowList& rows) {
    beginResetModel();
    rows_ = rows;
    // resize keeps the existing states at their indexes, drops those past the new end and adds 0
    // for new rows.
    checks_.resize(rows_.size(), 0);
    endResetModel();
}

void ListRowModel::Reorder(const std::vector<int>& order, bool carryState) {
    // The order must name every row; a size mismatch leaves the model untouched.
    if (static_cast<qsizetype>(order.size()) != rows_.size()) return;
    emit layoutAboutToBeChanged();
    TextRowList rows;
    rows.reserve(rows_.size());
    QList<int> checks;
    if (carryState) checks.reserve(checks_.size());
    for (int old : order) {
        // Moves the cells out of the old list, which is replaced as a whole just below.
        rows.append(std::move(rows_[old]));
        if (carryState) checks.append(checks_.at(old));
    }
    rows_ = std::move(rows);
    if (carryState) {
        checks_ = std::move(checks);
        std::vector<int> newPosition(order.size());
        // Inverts the order: order {2,0,1} gives newPosition {1,2,0}, meaning old row 0 now sits
        // at 1.
        for (size_t j = 0; j < order.size(); ++j) newPosition[order[j]] = static_cast<int>(j);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& old : before)
            after.append(index(newPosition[old.row()], old.column()));
        // Persistent indexes, such as the view's current item and selection, follow their rows;
        // without carryState they keep their old row numbers.
        changePersistentIndexList(before, after);
    }
    emit layoutChanged();
}

// value() gives 0 for any row out of range.
int ListRowModel::Check(int row) const { return checks_.value(row, 0); }

bool ListRowModel::SetCheckState(int row, int value) {
    if (row < 0 || row >= checks_.size()) return false;
    checks_[row] = value;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
    return true;
}

void ListRowModel::SetCheckImages(const QPixmap& unticked, const QPixmap& ticked) {
    unticked_ = unticked;
    ticked_ = ticked;
}
