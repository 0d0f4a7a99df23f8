#include "gui/dialogs/sort_header_view.h"

SortHeaderView::SortHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSortIndicatorShown(false);
}

int SortHeaderView::SetSortArrow(int column, int ascending) {
    arrowColumn_ = column;
    arrowAscending_ = ascending != 0;
    ShowArrow();
    return count();
}

void SortHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    // The view's own handling flips the indicator before it reports the click; the owner decides
    // what the arrow shows, so put back what it last asked for.
    QHeaderView::mouseReleaseEvent(event);
    ShowArrow();
}

void SortHeaderView::ShowArrow() {
    const bool blocked = blockSignals(true);
    if (arrowColumn_ < 0 || arrowColumn_ >= count()) {
        setSortIndicatorShown(false);
    } else {
        setSortIndicatorShown(true);
        setSortIndicator(arrowColumn_, arrowAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    blockSignals(blocked);
}
