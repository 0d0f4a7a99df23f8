/*
 * Tests the dialog that lists the post log table. SetUp seeds four log rows, and Open installs a
 * publish callback that records each call into published and returns 1. Each test then drives the
 * dialog through the widget ids it looks up. Results are checked in the visible list, in FullRows
 * (the dialog's unfiltered copy) and in the table itself, so filters, deletes and manual
 * publishing are each seen from all three sides.
 */
#include "gui/dialogs/sortable_list.h"
#include "gui/dialogs/publication_log_dialog.h"

#include "dialog_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class PublicationLogDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // torrent, file, published, order, board, site
        Log("/t/a.torrent", "/f/a", "1", "2026-01-01", "3", "one.example");
        // The added values put the rows in the order b, c, d, a, newest first. The published
        // values 1, 0 and -1 cover both filters, and gone.example is never configured as a site in
        // any test.
        Log("/t/b.torrent", "/f/b", "0", "2026-01-04", "4", "one.example");
        Log("/t/c.torrent", "/f/c", "-1", "2026-01-03", "5", "two.example");
        Log("/t/d.torrent", "/f/d", "1", "2026-01-02", "6", "gone.example");
    }
    static void Log(const char* torrent, const char* file, const char* published,
                    const char* added, const char* board, const char* site) {
        // Values are paired with kPostLogColumns by position, so the argument order must follow
        // that column list.
        Insert(kPostLogTable, kPostLogColumns, {torrent, file, published, added, board, site});
    }
    static QStringList Files(const SortableList* list) {
        QStringList files;
        // Column 1 holds the file path, so this gives the visible order of the files.
        for (int row = 0; row < list->GetItemCount(); ++row) files << list->GetItemText(row, 1);
        return files;
    }
    struct Published {
        QString content, torrent, domain;
        int board;
    };
    // Opens the dialog with a publisher that records instead of posting.
    std::unique_ptr<PublicationLogDialog> Open() {
        // The callback is assigned before the dialog is built from Context(). Each call appends
        // content, torrent, site domain and board to published and reports success by returning 1.
        publish = [this](const QString& content, const QString& torrent, int board,
                         const SiteRecord& site) {
            published.append({content, torrent, site.domain, board});
            return 1;
        };
        auto dlg = std::make_unique<PublicationLogDialog>(Context());
        dlg->show();
        return dlg;
    }
    QList<Published> published;
};

}  // namespace

TEST_F(PublicationLogDialogTest, OpensNewestFirstAndHeaderClicksDoNotResort) {
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("查看种子发布记录"));
    auto* list = Find<SortableList>(dlg.get(), 1001);
    EXPECT_EQ(list->IsVirtual(), 1);
    // Newest added value first.
    EXPECT_EQ(Files(list), (QStringList{"/f/b", "/f/c", "/f/d", "/f/a"}));
    EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("已发布"));
    EXPECT_EQ(list->columnWidth(2), 60);
    EXPECT_EQ(list->columnWidth(0), 200);
    list->OnColumnClick(1);
    EXPECT_EQ(Files(list), (QStringList{"/f/b", "/f/c", "/f/d", "/f/a"}));
    // Neither filter radio button is checked when the dialog opens.
    EXPECT_FALSE(Find<QRadioButton>(dlg.get(), 1007)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(dlg.get(), 1008)->isChecked());
}

TEST_F(PublicationLogDialogTest, FiltersWorkOnTheFullCopy) {
    auto dlg = Open();
    auto* list = Find<SortableList>(dlg.get(), 1001);
    // Radio 1007 keeps only rows whose published value is 1, still newest first.
    Find<QRadioButton>(dlg.get(), 1007)->click();
    EXPECT_EQ(Files(list), (QStringList{"/f/d", "/f/a"}));
    // Radio 1008 keeps every other row, both 0 and -1.
    Find<QRadioButton>(dlg.get(), 1008)->click();
    EXPECT_EQ(Files(list), (QStringList{"/f/b", "/f/c"})) << "-1 counts as not published";
    // Filtering only narrows the view; the unfiltered copy still holds all four rows.
    EXPECT_EQ(dlg->FullRows().size(), 4);
}

TEST_F(PublicationLogDialogTest, DeleteUnderAFilterShrinksTheFullCopy) {
    auto dlg = Open();
    auto* list = Find<SortableList>(dlg.get(), 1001);
    Find<QRadioButton>(dlg.get(), 1007)->click();
    // Under the published filter, row 0 is /f/d.
    list->SelectOnly(0);  // /f/d
    dlg->OnCommand(GridDialog::kDeleteCommand);
    EXPECT_EQ(Files(list), QStringList{"/f/a"});
    // After a delete under a filter, the copy holds only the rows that stayed in view. The
    // unpublished rows b and c drop out of it while the table keeps them, so the later 1008 filter
    // shows nothing.
    EXPECT_EQ(dlg->FullRows().size(), 1);
    EXPECT_EQ(Rows(kPostLogTable).size(), 3) << "the database lost only the deleted row";
    Find<QRadioButton>(dlg.get(), 1008)->click();
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(PublicationLogDialogTest, DeleteSelectsByFileAndSite) {
    // A second /f/b row on another site, older than every other row, so it sits last in the
    // newest-first list and row 0 stays /f/b on one.example.
    Log("/t/b3.torrent", "/f/b", "0", "2025-12-30", "4", "two.example");
    auto dlg = Open();
    auto* list = Find<SortableList>(dlg.get(), 1001);
    list->SelectOnly(0);  // /f/b on one.example
    dlg->OnCommand(GridDialog::kDeleteCommand);
    QStringList left;
    // Oldest first: b3, a, d, c. Only the one.example /f/b row is gone, so the delete matched both
    // file and site.
    for (const TextRow& row : Rows(kPostLogTable, " order by [添加时间]")) left << row.at(0);
    EXPECT_EQ(left, (QStringList{"/t/b3.torrent", "/t/a.torrent", "/t/d.torrent", "/t/c.torrent"}));
}

TEST_F(PublicationLogDialogTest, ManualPublishingTakesTickedUnpublishedRowsOfKnownSites) {
    // Sites are keyed by domain; gone.example has no entry.
    config.sites[QStringLiteral("one.example")] = {"me", "pw", "one.example", 1, 9};
    config.sites[QStringLiteral("two.example")] = {"me", "pw", "two.example", 3, 9};
    auto dlg = Open();
    auto* tickAll = Find<QCheckBox>(dlg.get(), 1009);
    // Checkbox 1009 ticks every row; a second click unticks every row.
    tickAll->click();
    auto* list = Find<SortableList>(dlg.get(), 1001);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(list->GetCheck(row), 1);
    // In newest-first order, row 1 is /f/c.
    list->SetCheck(1, 0);  // /f/c unticked
    // Button 1 publishes the ticked rows, and the dialog stays open afterwards.
    Find<QPushButton>(dlg.get(), 1)->click();
    // /f/a and /f/d are published, /f/d's site is gone, /f/c is not ticked.
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.at(0).content, QStringLiteral("/f/b"));
    EXPECT_EQ(published.at(0).torrent, QStringLiteral("/t/b.torrent"));
    // The board is the log row's value 4.
    EXPECT_EQ(published.at(0).board, 4);
    EXPECT_EQ(published.at(0).domain, QStringLiteral("one.example"));
    EXPECT_TRUE(dlg->isVisible());

    tickAll->click();
    for (int row = 0; row < 4; ++row) EXPECT_EQ(list->GetCheck(row), 0);
}

TEST_F(PublicationLogDialogTest, IntervalIsTakenWhenTheFieldLosesTheFocus) {
    // A negative interval is shown in the field as it is stored.
    options.publishInterval = -7;
    auto dlg = Open();
    // Focus events only reach widgets of the active window, so the dialog is made active before
    // focus is moved.
    QApplication::setActiveWindow(dlg.get());
    auto* interval = Find<QLineEdit>(dlg.get(), 1000);
    EXPECT_EQ(interval->text(), QStringLiteral("-7"));
    // The text is read when focus moves on to the list. Non-numeric text gives 0, a leading sign
    // is kept, and parsing stops at the first non-digit, so "12s" gives 12.
    const std::pair<const char*, int> cases[] = {{"abc", 0}, {"30", 30}, {"-5", -5}, {"12s", 12}};
    for (const auto& [typed, value] : cases) {
        interval->setFocus();
        interval->setText(QString::fromLatin1(typed));
        Find<SortableList>(dlg.get(), 1001)->setFocus();
        EXPECT_EQ(options.publishInterval.load(), value) << typed;
    }
}
