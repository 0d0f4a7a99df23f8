/*
 * Tests three small dialogs built directly in the fixture: the promotion tag editor that writes to
 * options, the feature string editor, and the about box. The feature string editor stores rows in
 * the introduction table and reports refusals through the fixture's message recorder. Controls are
 * found by id: 1 is OK or submit, 2 is cancel, 1000 and 1002 are the text fields, and 3 is the
 * browse button.
 */
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/sortable_list.h"
#include "gui/dialogs/promotion_tag_dialog.h"
#include "gui/dialogs/feature_strings_dialog.h"

#include "dialog_fixture.h"
#include "input_events.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class SmallDialogsTest : public DialogFixture {
protected:
    void Submit(FeatureStringsDialog& dlg) { Find<QPushButton>(&dlg, 1)->click(); }
    // Rows in insertion order, each holding the feature string and then the configuration file
    // path.
    TextRowList Features() { return Rows(kIntroductionTable, " order by rowid"); }
};

}  // namespace

TEST_F(SmallDialogsTest, PromotionTagIsTrimmedOnOkAndKeptOnCancel) {
    // Each pair is the typed text and the stored tag; text of blanks only trims to an empty tag.
    const std::pair<const char*, const char*> cases[] = {{"   ", ""}, {"  [Site] ", "[Site]"}};
    for (const auto& [typed, stored] : cases) {
        // Reset on each pass so the field can be checked for the stored value when the dialog
        // opens.
        options.SetPromoTag(QStringLiteral("old"));
        PromotionTagDialog dlg(options);
        EXPECT_EQ(Find<QLineEdit>(&dlg, 1000)->text(), QStringLiteral("old"));
        Find<QLineEdit>(&dlg, 1000)->setText(QString::fromUtf8(typed));
        Find<QPushButton>(&dlg, 1)->click();
        EXPECT_EQ(options.PromoTag(), QString::fromUtf8(stored)) << typed;
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // Cancel leaves the tag stored by the last OK.
    PromotionTagDialog dlg(options);
    Find<QLineEdit>(&dlg, 1000)->setText(QStringLiteral("new"));
    Find<QPushButton>(&dlg, 2)->click();
    EXPECT_EQ(options.PromoTag(), QStringLiteral("[Site]"));
}

TEST_F(SmallDialogsTest, FeatureEditTurnsTypedTextToLowerCaseAndStoresIt) {
    // The path has to name an existing file for the submit to be accepted.
    const QString ini = sandbox.Write(QStringLiteral("p/postsetting.ini"), "x");
    FeatureStringsDialog dlg;
    dlg.show();
    auto* feature = Find<QLineEdit>(&dlg, 1000);
    feature->setFocus();
    // Lower-casing happens as the keys arrive, not only at submit.
    KeyClicks(feature, QStringLiteral("720P|X264"));
    EXPECT_EQ(feature->text(), QStringLiteral("720p|x264"));
    Find<QLineEdit>(&dlg, 1002)->setText(ini);
    Submit(dlg);
    EXPECT_EQ(Features(), (TextRowList{{"720p|x264", ini}}));
    EXPECT_TRUE(messages.All().isEmpty());
    // Not a virtual list; it shows the one stored row.
    EXPECT_EQ(Find<SortableList>(&dlg, 1001)->IsVirtual(), 0);
    EXPECT_EQ(Find<SortableList>(&dlg, 1001)->GetItemCount(), 1);
}

TEST_F(SmallDialogsTest, FeatureSubmitRefusesEmptyStringAndMissingPath) {
    const QString ini = sandbox.Write(QStringLiteral("a.ini"), "x");
    struct Case {
        const char* feature;
        QString path;
        const char* message;
    };
    // Each case fails one check: feature text that is blank after trimming, a path that does not
    // exist, and an empty path. Each case gives exactly one message and stores nothing.
    const Case cases[] = {
        {"  ", ini, "特征字符串不能为空！"},
        {"x264", sandbox.File(QStringLiteral("missing.ini")), "此配置文件路径不存在！"},
        {"x264", QString(), "此配置文件路径不存在！"},
    };
    FeatureStringsDialog dlg;
    dlg.show();
    for (const Case& c : cases) {
        const int before = messages.Count();
        Find<QLineEdit>(&dlg, 1000)->setText(QString::fromUtf8(c.feature));
        Find<QLineEdit>(&dlg, 1002)->setText(c.path);
        Submit(dlg);
        ASSERT_EQ(messages.Count(), before + 1) << c.message;
        EXPECT_EQ(messages.All().at(before).text, QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(Features().isEmpty());
}

TEST_F(SmallDialogsTest, ListedFeatureWithAnotherRowSelectedReplacesTheSelectedRow) {
    const QString a = sandbox.Write(QStringLiteral("a.ini"), "x");
    const QString b = sandbox.Write(QStringLiteral("b.ini"), "x");
    // Upper-case text only gets into the table by a direct insert, because the dialog lower-cases
    // whatever is typed.
    Insert(kIntroductionTable, kIntroductionColumns, {"720P", a});  // stored by an older version
    Insert(kIntroductionTable, kIntroductionColumns, {"1080p", b});
    FeatureStringsDialog dlg;
    dlg.show();
    auto* list = Find<SortableList>(&dlg, 1001);
    // Selecting a row copies its feature text into field 1000.
    list->SelectOnly(1);  // 1080p
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1000)->text(), QStringLiteral("1080p"));
    Find<QLineEdit>(&dlg, 1000)->setText(QStringLiteral("720P"));
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1000)->text(), QStringLiteral("720p"));
    Find<QLineEdit>(&dlg, 1002)->setText(a);
    Submit(dlg);
    EXPECT_EQ(Messages(), QStringList{});
    // The selected row now reads 720p with path a. The older 720P row is kept, since 720p and 720P
    // differ.
    EXPECT_EQ(Features(), (TextRowList{{"720P", a}, {"720p", a}}));
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("720p"));
}

TEST_F(SmallDialogsTest, FeatureBrowseTakesTheChosenFile) {
    FeatureStringsDialog dlg;
    QString filter;
    QString answer = QStringLiteral("/x/postsetting.ini");
    // The chooser stands in for the file dialog: it receives the filter and returns the chosen
    // path.
    dlg.SetFileChooser([&](QWidget*, const QString& shown) {
        filter = shown;
        return answer;
    });
    Find<QPushButton>(&dlg, 3)->click();
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1002)->text(), answer);
    EXPECT_TRUE(filter.contains(QStringLiteral("*.ini")));
    // An empty answer, as from a cancelled choice, leaves the field unchanged.
    answer.clear();
    Find<QPushButton>(&dlg, 3)->click();
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1002)->text(), QStringLiteral("/x/postsetting.ini"));
}

TEST_F(SmallDialogsTest, AboutBoxShowsNameVersionAndIcon) {
    AboutDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MorvaneQuillory"));
    auto* icon = dlg.findChild<QLabel*>(QStringLiteral("iconLabel"));
    auto* text = dlg.findChild<QLabel*>(QStringLiteral("versionLabel"));
    // Labels are found by object name, and the icon must carry a loaded pixmap.
    ASSERT_TRUE(icon && text);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(text->text(), QStringLiteral("Tesspar，1.0 版"));
    EXPECT_EQ(Find<QPushButton>(&dlg, 1)->text(), QStringLiteral("确定"));
}
