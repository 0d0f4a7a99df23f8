#include "dialogs/sort_header_ctrl.h"

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSortIndicatorShown(false);
}

int CSortHeaderCtrl::SetSortArrow(int column, int ascending) {
    arrowColumn_ = column;
    arrowAscending_ = ascending != 0;
    ShowArrow();
    return count();
}

void CSortHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The view's own handling flips the indicator before it reports the click; the owner decides
    // what the arrow shows, so put back what it last asked for.
    QHeaderView::mouseReleaseEvent(event);
    ShowArrow();
}

void CSortHeaderCtrl::ShowArrow() {
    const bool blocked = blockSignals(true);
    if (arrowColumn_ < 0 || arrowColumn_ >= count()) {
        setSortIndicatorShown(false);
    } else {
        setSortIndicatorShown(true);
        setSortIndicator(arrowColumn_, arrowAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    blockSignals(blocked);
}
