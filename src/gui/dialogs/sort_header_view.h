#pragma once

#include <QHeaderView>

// The header of the sortable list; it shows the sort arrow and nothing else of its own.
class SortHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit SortHeaderView(QWidget* parent = nullptr);

    // Shows the arrow on `column` (up when ascending is 1), none on the others; returns the
    // number of header items.
    int SetSortArrow(int column, int ascending);
    int ArrowColumn() const { return arrowColumn_; }
    bool ArrowAscending() const { return arrowAscending_; }

protected:
    // A click must not move the arrow by itself: only SetSortArrow does.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowArrow();

    int arrowColumn_ = -1;
    bool arrowAscending_ = true;
};
