/*
 * A table view over a ListRowModel that acts as a row list with optional tick images,
 * click-to-sort columns and first-letter type-ahead. SetListOptions only records settings, and
 * SetOwnerData only stores the style until the list is attached. Attach installs the header and
 * model, sets the look and loads the tick images, so the recorded options take effect there. In
 * virtual mode, sorting leaves ticks and selection at their positions and the list answers
 * type-ahead itself; otherwise they travel with their rows and the view's own search runs. Ticks
 * toggle by Space on the current row or by a left click on the tick image.
 */
#include "gui/dialogs/sortable_list.h"

#include "gui/dialogs/cell_less.h"
#include "gui/dialogs/dialog_resources.h"
#include "gui/dialogs/list_row_model.h"
#include "gui/dialogs/sort_header_view.h"

#include <QApplication>
#include <QBitmap>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kCheckImageWidth = 17;

// Exposes where the view draws an item's image, for the click on the check image.
class CheckImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // option is taken by value; initStyleOption fills the icon and features from the index, so the
    // rectangle is this item's image.
    QRect DecorationRect(QStyleOptionViewItem option, const QModelIndex& index) const {
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, widget);
    }
};

// Cuts a bitmap resource into its images, white being the transparent colour.
QList<QPixmap> LoadImageList(int bitmapId, int width) {
    InitDialogResources();
    // The resource name is built from the bitmap id; a missing resource gives an empty list.
    QPixmap strip(QStringLiteral(":/dialogs/bitmap%1.png").arg(bitmapId));
    QList<QPixmap> images;
    if (strip.isNull()) return images;
    strip.setMask(strip.createMaskFromColor(Qt::white));
    // Cuts full-height slices of the given width and drops a narrower leftover: a 40-pixel strip
    // gives two 17-pixel images.
    for (int x = 0; x + width <= strip.width(); x += width)
        images.append(strip.copy(x, 0, width, strip.height()));
    return images;
}

}  // namespace

SortableList::SortableList(QWidget* parent)
    : QTableView(parent), model_(new ListRowModel(this)), header_(new SortHeaderView(this)) {
    // OnCheckImage finds the image rectangle through this delegate type; with another delegate,
    // clicks never toggle ticks.
    setItemDelegate(new CheckImageDelegate(this));
}

SortableList::~SortableList() = default;

void SortableList::SetListOptions(int checkImages, int imageBitmapId) {
    checkImages_ = checkImages;
    imageBitmapId_ = imageBitmapId;
}

void SortableList::Attach() {
    // An owner-data style chosen before Attach takes effect here.
    virtualMode_ = ownerDataStyle_;
    setHorizontalHeader(header_);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setSortingEnabled(false);
    setTabKeyNavigation(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Uniform rows: the view then needs no per-row measuring, however long the table.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    // Selected rows stay highlighted while another control has the focus.
    QPalette colours = palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    connect(header_, &QHeaderView::sectionClicked, this, &SortableList::OnColumnClick);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Moving between cells of the same row emits nothing.
                if (current.isValid() && current.row() != previous.row())
                    emit ItemChanged(current.row());
            });
    if (checkImages_ == 1) {
        const QList<QPixmap> images = LoadImageList(imageBitmapId_, kCheckImageWidth);
        // First image unticked, second ticked. With fewer than two, no images are drawn and clicks
        // do not toggle, but Space still does.
        if (images.size() >= 2) {
            model_->SetCheckImages(images.at(0), images.at(1));
            setIconSize(images.at(0).size());
        }
    }
    attached_ = true;
}

void SortableList::SetOwnerData(bool on) {
    ownerDataStyle_ = on;
    // After Attach the mode changes at once; before it, only the style is stored.
    if (attached_) virtualMode_ = on;
}

int SortableList::InsertColumn(int column, const QString& heading, int width) {
    column = model_->InsertColumn(column, heading);
    // Before Attach the width is not applied.
    if (attached_) setColumnWidth(column, width);
    return column;
}

int SortableList::SetCellText(int row, int column, const QString& text) {
    return model_->SetCell(row, column, text) ? 1 : 0;
}

QString SortableList::GetItemText(int row, int column) const { return model_->Cell(row, column); }

bool SortableList::DeleteItem(int row) { return model_->RemoveRow(row); }

void SortableList::SetRows(const TextRowList& rows) {
    model_->ReplaceRows(rows);
    viewport()->update();
}

const TextRowList& SortableList::GetRowStore() const { return model_->Rows(); }

void SortableList::SetCheck(int row, int value) { model_->SetCheckState(row, value); }

int SortableList::GetCheck(int row) const { return model_->Check(row); }

void SortableList::ToggleCheck(int row) {
    // Any non-zero state becomes 0, so a 2 toggles to 0.
    model_->SetCheckState(row, model_->Check(row) == 0 ? 1 : 0);
}

int SortableList::FindItem(const QString& text, int start) const {
    const int count = GetItemCount();
    if (text.isEmpty() || count == 0) return -1;
    const char16_t c = text.at(0).unicode();
    // Typing 'a' (97) also matches a first cell starting with 'A' (65).
    const char16_t shifted = static_cast<char16_t>(c - 32);
    // The search runs from start to the end, then wraps from 0 up to start; a start equal to the
    // count searches from 0.
    start = std::clamp(start, 0, count);
    auto matches = [&](int row) {
        const QString first = model_->Cell(row, 0);
        return !first.isEmpty() && (first.at(0).unicode() == c || first.at(0).unicode() == shifted);
    };
    for (int row = start; row < count; ++row) {
        if (matches(row)) return row;
    }
    for (int row = 0; row < start; ++row) {
        if (matches(row)) return row;
    }
    return -1;
}

QList<int> SortableList::GetSelectedRows() const {
    QList<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
    // Rows come back in ascending order, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int SortableList::GetSelectionMark() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SortableList::SelectOnly(int row) {
    if (!selectionModel() || row < 0 || row >= GetItemCount()) return;
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void SortableList::OnColumnClick(int column) {
    // A list with check images keeps its order: the ticks belong to positions.
    if (checkImages_ == 1) return;
    // A new column starts ascending, and each further click on it flips: column 2 clicked three
    // times gives ascending, descending, ascending.
    sortAscending_ = column != sortColumn_ ? 1 : (sortAscending_ ? 0 : 1);
    sortColumn_ = column;
    const TextRowList& rows = model_->Rows();
    std::vector<int> order(rows.size());
    // Starts as the identity; after sorting, order[j] is the old index of the row placed at j.
    std::iota(order.begin(), order.end(), 0);
    // CellLess is not a strict weak order across mixed texts (1a < 9 < 10 < 1a); a merge sort
    // stays within bounds whatever the comparison says, where an introsort may not.
    const bool ascending = sortAscending_ == 1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& left = rows.at(a).value(column);
        const QString& right = rows.at(b).value(column);
        // Descending swaps the arguments instead of reversing the result, so equal cells keep
        // their relative order.
        return ascending ? CellLess(left, right) : CellLess(right, left);
    });
    // Virtual rows are positions: ticks and selection stay where they are. Plain items carry
    // their state with them.
    model_->Reorder(order, !virtualMode_);
    viewport()->update();
    // The arrow is set only after the reorder; the header's own click handling cannot move it.
    header_->SetSortArrow(column, sortAscending_);
}

void SortableList::LoadRows(TextRowList rows) { model_->LoadRows(std::move(rows)); }

void SortableList::DeleteAllItems() { model_->RemoveAllRows(); }

int SortableList::GetItemCount() const { return model_->rowCount(); }

int SortableList::GetColumnCount() const { return model_->columnCount(); }

int SortableList::InsertItem(int index, const QString& text) {
    // The new row has as many cells as there are columns (at least one), with the text in the
    // first.
    TextRow row(std::max(1, GetColumnCount()));
    row[0] = text;
    return model_->InsertRow(index, row);
}

void SortableList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const int mark = GetSelectionMark();
        // Base handling still runs after the toggle, so Space also reaches the view.
        if (mark >= 0) ToggleCheck(mark);
    }
    QTableView::keyPressEvent(event);
}

void SortableList::mouseReleaseEvent(QMouseEvent* event) {
    // The base handles selection first; a tick toggles only on a left release over column 0's
    // image.
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !model_->HasCheckImages()) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && OnCheckImage(event->position().toPoint(), index))
        ToggleCheck(index.row());
}

bool SortableList::OnCheckImage(const QPoint& pos, const QModelIndex& index) const {
    if (index.column() != 0) return false;
    auto* delegate = dynamic_cast<CheckImageDelegate*>(itemDelegate());
    if (!delegate) return false;
    QStyleOptionViewItem option;
    // The option is built from the view and the item's visual rectangle, as for drawing, so the
    // hit area matches the drawn image.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate->DecorationRect(option, index).contains(pos);
}

void SortableList::keyboardSearch(const QString& search) {
    // A virtual list answers the type-ahead itself, from the row after the current one.
    if (!virtualMode_) {
        QTableView::keyboardSearch(search);
        return;
    }
    // Searches from the row after the current one; with no current item, -1 + 1 = 0 starts at the
    // top. A match becomes the only selection.
    const int row = FindItem(search, GetSelectionMark() + 1);
    if (row >= 0) SelectOnly(row);
}
