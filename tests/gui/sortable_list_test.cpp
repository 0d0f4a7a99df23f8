/*
 * Tests the comparison behind column sorting and the SortableList widget. CellLess is tested on
 * its own, then a list built and shown by ListUnderTest is driven through real header clicks, key
 * presses and mouse clicks. In owner-data mode, rows live in a row store and ticks belong to row
 * positions; with plain items, ticks move with their item. Check images switch sorting off and let
 * Space and clicks on the image toggle ticks.
 */
#include "gui/dialogs/cell_less.h"
#include "gui/dialogs/sortable_list.h"
#include "gui/dialogs/sort_header_view.h"

#include <QHeaderView>

#include "input_events.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// An attached list with the given columns and rows, shown offscreen.
struct ListUnderTest {
    // Owner data and list options are set, and the list attached, before any column exists.
    // Columns are named h0, h1, and so on, and are 80 px wide.
    explicit ListUnderTest(bool ownerData, int checkImages = 0, int columns = 2) {
        list.SetOwnerData(ownerData);
        // The second option value is passed only when check images are on.
        list.SetListOptions(checkImages, checkImages ? 134 : 0);
        list.Attach();
        for (int c = 0; c < columns; ++c) list.InsertColumn(c, QStringLiteral("h%1").arg(c), 80);
        list.resize(400, 300);
        list.show();
    }
    void Add(const QStringList& cells) {
        // Each row is appended as an empty item, then its given cells are set one by one.
        const int row = list.InsertItem(list.GetItemCount(), QString());
        for (int c = 0; c < cells.size(); ++c) list.SetCellText(row, c, cells.at(c));
    }
    QStringList Column(int c) const {
        QStringList cells;
        for (int r = 0; r < list.GetItemCount(); ++r) cells << list.GetItemText(r, c);
        return cells;
    }
    void ClickHeader(int column) {
        QHeaderView* header = list.horizontalHeader();
        // 10 px into the section and halfway down the header, so a real mouse click lands on that
        // column's section.
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        MouseClick(header->viewport(), at);
    }
    SortableList list;
};

}  // namespace

TEST(CellLessTest, OrdersNumbersByValueAndTextByCodeUnit) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // Digit runs compare by value, also inside text (file9 before file10) and beyond 64 bits.
    // Other text compares by UTF-16 code unit, so A (65) comes before a (97) and a prefix comes
    // before its longer text. The empty cell falls after negatives and before positives, a lone
    // "-" comes before 0, -0 is not less than 0, and neither of x01 and x1 is less than the other.
    const Case cases[] = {
        {"9", "10", true},          {"10", "9", false},       {"-1", "", true},
        {"", "9", true},            {"-5", "3", true},        {"file9", "file10", true},
        {"file10", "file9", false}, {"Abc", "abc", true},     {"abc", "Abc", false},
        {"ab", "abc", true},        {"-", "0", true},         {"a", "a", false},
        {"99999999999999999999", "100000000000000000000", true},
        {"-99999999999999999999", "-1", true},  // beyond 64 bits, still by value
        {"-0", "0", false},         {"x01", "x1", false},     {"x1", "x01", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellLess(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.less)
            << c.a << " < " << c.b;
}

TEST(SortableListTest, HeaderClicksSortAscendingThenDescendingAndMoveTheArrow) {
    ListUnderTest t(/*ownerData=*/true);
    // Column 0 gets n plus the size, so the same values sort once as bare numbers and once inside
    // text.
    for (const char* size : {"9", "10", "100", "-1", ""})
        t.Add({QStringLiteral("n%1").arg(QString::fromLatin1(size)), QString::fromLatin1(size)});
    auto* header = t.list.SortHeader();

    t.ClickHeader(1);
    // Ascending by value: -1, then the empty cell, then 9, 10, 100.
    EXPECT_EQ(t.Column(1), (QStringList{"-1", "", "9", "10", "100"}));
    EXPECT_EQ(header->ArrowColumn(), 1);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A second click on the same column reverses the order.
    t.ClickHeader(1);
    EXPECT_EQ(t.Column(1), (QStringList{"100", "10", "9", "", "-1"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    t.ClickHeader(0);  // another column starts ascending
    // n comes first as a prefix of all the others, n-1 comes before n9, and n9, n10, n100 follow
    // by the value of their digits.
    EXPECT_EQ(t.Column(0), (QStringList{"n", "n-1", "n9", "n10", "n100"}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST(SortableListTest, ListWithCheckImagesDoesNotSort) {
    // With check images on, a header click neither reorders nor sets a sort column or arrow.
    ListUnderTest t(/*ownerData=*/true, /*checkImages=*/1);
    for (const char* name : {"file10", "file9", "file1"}) t.Add({QString::fromLatin1(name)});
    t.ClickHeader(0);
    EXPECT_EQ(t.Column(0), (QStringList{"file10", "file9", "file1"}));
    EXPECT_EQ(t.list.SortColumn(), -1);
    EXPECT_FALSE(t.list.SortHeader()->isSortIndicatorShown());
}

TEST(SortableListTest, VirtualSortKeepsTicksInPlaceAndPlainItemsCarryThem) {
    // The same ticks and clicks are run in both modes.
    for (bool ownerData : {true, false}) {
        ListUnderTest t(ownerData);
        t.Add({"b"});
        t.Add({"a"});
        t.list.SetCheck(0, 1);  // "b"
        t.ClickHeader(0);
        ASSERT_EQ(t.Column(0), (QStringList{"a", "b"}));
        // Owner data keeps the tick on row 0, which now shows "a"; plain items carry it with "b"
        // to row 1.
        EXPECT_EQ(t.list.GetCheck(0), ownerData ? 1 : 0) << ownerData;
        EXPECT_EQ(t.list.GetCheck(1), ownerData ? 0 : 1) << ownerData;
    }
}

TEST(SortableListTest, SortingTextsThatAreNoStrictOrderStaysSafe) {
    // 1a < 9 < 10 < 1a: a comparison like this must not take the sort out of bounds.
    ListUnderTest t(/*ownerData=*/true, 0, 1);
    // A fixed seed gives the same 500 cells in every run.
    std::mt19937 random(7);
    const QStringList pool = {"1a", "9", "10", "-", "", "x2", "x10", "2b"};
    for (int i = 0; i < 500; ++i) t.Add({pool.at(random() % pool.size())});
    t.ClickHeader(0);
    // Ascending, then descending; the row count has to survive both sorts.
    t.ClickHeader(0);
    EXPECT_EQ(t.list.GetItemCount(), 500);
}

TEST(SortableListTest, TypeAheadFindsTheFirstLetterFromTheStartRow) {
    ListUnderTest t(/*ownerData=*/true);
    for (const char* name : {"Alpha", "beta", "Bravo"}) t.Add({QString::fromLatin1(name)});
    struct Case {
        const char* typed;
        int start;
        int found;
    };
    // A lower-case letter also finds its upper case (its code minus 32), not the reverse.
    const Case cases[] = {{"b", 0, 1}, {"B", 2, 2}, {"B", 0, 2}, {"z", 0, -1},
                          {"a", 1, 0}, {"b", 2, 2},  {"", 0, -1}};
    // FindItem searches from the start row itself and wraps past the end. So "a" from row 1 finds
    // Alpha at row 0, upper-case B skips beta, and empty text finds nothing.
    for (const Case& c : cases)
        EXPECT_EQ(t.list.FindItem(QString::fromLatin1(c.typed), c.start), c.found)
            << c.typed << " from " << c.start;

    // Typed on the keyboard: from the row after the current one.
    t.list.setFocus();
    // Each key searches from the row after the current one. So b gives 1, b again gives 2, b again
    // wraps to 1, B gives 2, B again wraps past beta back to 2, and z matches nothing, leaving row
    // 2 selected.
    const std::pair<char, int> typing[] = {{'b', 1}, {'b', 2}, {'b', 1}, {'B', 2}, {'B', 2}, {'z', 2}};
    for (const auto& [key, row] : typing) {
        // The Qt key code of the letter's upper case, with the typed character as the event text.
        KeyClick(&t.list, Qt::Key_A + (QChar(key).toUpper().unicode() - 'A'), QString(QChar(key)));
        EXPECT_EQ(t.list.GetSelectionMark(), row) << "typed " << key;
        EXPECT_EQ(t.list.GetSelectedRows(), QList<int>{row}) << "typed " << key;
    }
}

TEST(SortableListTest, SpaceAndAClickOnTheImageToggleTheTick) {
    ListUnderTest t(/*ownerData=*/true, /*checkImages=*/1);
    t.Add({"one", "x"});
    t.Add({"two", "y"});
    t.list.setFocus();

    // Space needs a selection mark; without one, no row is ticked.
    KeyClick(&t.list, Qt::Key_Space, QStringLiteral(" "));  // no selection mark yet
    EXPECT_EQ(t.list.GetCheck(0), 0);
    EXPECT_EQ(t.list.GetCheck(1), 0);

    t.list.SelectOnly(1);
    KeyClick(&t.list, Qt::Key_Space, QStringLiteral(" "));
    // Space toggles the tick of the row holding the selection mark, once on and once off.
    EXPECT_EQ(t.list.GetCheck(1), 1);
    KeyClick(&t.list, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(t.list.GetCheck(1), 0);

    const QRect cell = t.list.visualRect(t.list.model()->index(0, 0));
    // 12 px in from the first cell's left edge, where the image sits. The later clicks, near the
    // right end of that cell and in column 1, leave the tick as it was.
    const QPoint onImage(cell.left() + 4 + 8, cell.center().y());
    MouseClick(t.list.viewport(), onImage);
    EXPECT_EQ(t.list.GetCheck(0), 1);
    const QPoint onText(cell.right() - 5, cell.center().y());
    MouseClick(t.list.viewport(), onText);
    EXPECT_EQ(t.list.GetCheck(0), 1) << "a click beside the image does not toggle";
    const QRect other = t.list.visualRect(t.list.model()->index(0, 1));
    MouseClick(t.list.viewport(), other.center());
    EXPECT_EQ(t.list.GetCheck(0), 1);
}

TEST(SortableListTest, StoreFollowsInsertsDeletesAndFilters) {
    ListUnderTest t(/*ownerData=*/true);
    for (int i = 0; i < 5; ++i) t.Add({QString::number(i), QStringLiteral("r%1").arg(i)});
    t.list.SetCheck(3, 1);
    t.list.SetCheck(4, 1);
    // There are only five rows, so index 9 is outside the store and SetCellText returns 0.
    EXPECT_EQ(t.list.SetCellText(9, 0, "x"), 0) << "an index outside the store changes nothing";

    ASSERT_TRUE(t.list.DeleteItem(3));
    EXPECT_EQ(t.Column(0), (QStringList{"0", "1", "2", "4"}));
    // Row "4" moved up to index 3 and took its tick with it.
    EXPECT_EQ(t.list.GetCheck(3), 1) << "the row behind moved up with its tick";
    EXPECT_EQ(t.list.GetRowStore().size(), 4);

    // A filter replaces the rows; ticks stay at their positions, new positions are unticked.
    t.list.SetRows({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
    // After the delete, the store held four rows with a tick at 3. The fifth position is new, so
    // it starts unticked.
    EXPECT_EQ(t.list.GetItemCount(), 5);
    EXPECT_EQ(t.list.GetCheck(3), 1);
    EXPECT_EQ(t.list.GetCheck(4), 0);

    t.list.DeleteAllItems();
    // Clearing empties the store and drops every tick.
    EXPECT_TRUE(t.list.GetRowStore().isEmpty());
    EXPECT_EQ(t.list.GetCheck(0), 0);
}

TEST(SortableListTest, LoadedRowsReplaceTheOldOnesInOneResetFittedToTheColumns) {
    const TextRowList loaded = {{"/srv/a", "/data", "无", "", ""},
                                {"/srv/b", "/data", "无", "", ""}};
    struct Case {
        int columns;
        TextRowList shown;
    };
    // Each loaded row is cut or padded to the column count. Two columns keep the first two cells,
    // seven columns pad with empty cells, and zero columns still leave one empty cell per row.
    const Case cases[] = {
        {2, {{"/srv/a", "/data"}, {"/srv/b", "/data"}}},
        // Columns beyond the row's cells stay empty.
        {7, {{"/srv/a", "/data", "无", "", "", "", ""}, {"/srv/b", "/data", "无", "", "", "", ""}}},
        // Without columns every row still has its one (empty) cell.
        {0, {{""}, {""}}},
    };
    for (const Case& c : cases) {
        ListUnderTest t(/*ownerData=*/true, /*checkImages=*/1, c.columns);
        for (const char* old : {"x", "y", "z"}) t.Add({QString::fromLatin1(old)});
        t.list.SetCheck(1, 1);
        int resets = 0;
        int inserts = 0;
        QObject::connect(t.list.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(t.list.model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
        // Loading emits one model reset and no row inserts, and the old tick on row 1 is cleared.
        t.list.LoadRows(loaded);
        EXPECT_EQ(t.list.GetRowStore(), c.shown) << c.columns;
        EXPECT_EQ(t.list.GetCheck(1), 0) << "ticks go with the old rows";
        EXPECT_EQ(resets, 1) << c.columns;
        EXPECT_EQ(inserts, 0) << c.columns;
    }
}

TEST(SortableListTest, SelectedRowsStayHighlightedWithoutFocus) {
    ListUnderTest t(/*ownerData=*/false);
    const QPalette colours = t.list.palette();
    // The inactive palette copies the active highlight colours, so a selection looks the same when
    // the list does not have focus.
    EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::Highlight),
              colours.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::HighlightedText),
              colours.color(QPalette::Active, QPalette::HighlightedText));
    EXPECT_EQ(t.list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(t.list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(t.list.showGrid());
}
