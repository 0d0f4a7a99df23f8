/*
 * Checks how a ColoredDialog takes its texts from a section of Language00.ini in the sandbox. The
 * section's first line becomes the caption. The next lines go to the controls that carry a control
 * id, in template order, and then to the menu bar depth first, where a separator uses up a line of
 * its own. LanguageDlg builds one fixed template whose texts are replaced when EnsureInitialized
 * runs, so each test writes the file first, then builds and initializes. Other tests cover a
 * code-page file, sections that never match, the ending line, a start-up that ends the dialog, and
 * the colour given to static texts.
 */
#include "gui/dialogs/colored_dialog.h"
#include "gui/dialogs/control_id.h"

#include "common/sandbox.h"
#include "common/text_bytes.h"
#include "support/code_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A small template: a static, an edit, an editable combo box, a button inside a nested layout
// widget (to show that template order reaches below the direct children), and a menu bar.
class LanguageDlg : public ColoredDialog {
public:
    // endAtStart makes OnInitDialog end the dialog as soon as it starts, so exec can be checked
    // without a modal loop. The section name is set here, before EnsureInitialized, which is when
    // the tests see the texts change.
    explicit LanguageDlg(const QString& section, bool endAtStart = false)
        : ColoredDialog(200, nullptr), endAtStart_(endAtStart) {
        languageSection = section;
        setWindowTitle(QStringLiteral("built-in"));
        auto* layout = new QVBoxLayout(this);
        label = new QLabel(QStringLiteral("label"), this);
        SetControlId(label, kStaticTextId);
        edit = new QLineEdit(QStringLiteral("edit"), this);
        SetControlId(edit, 1000);
        auto* unnamed = new QWidget(this);  // a layout holder, not a control
        auto* inner = new QVBoxLayout(unnamed);
        // The combo box and the button sit in the holder widget rather than straight in the
        // dialog, yet they still count as template children.
        combo = new QComboBox(unnamed);
        combo->setEditable(true);
        SetControlId(combo, 1015);
        button = new QPushButton(QStringLiteral("button"), unnamed);
        SetControlId(button, 1);
        inner->addWidget(combo);
        inner->addWidget(button);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(unnamed);
        menuBar = new QMenuBar(this);
        fileMenu = menuBar->addMenu(QStringLiteral("File"));
        openItem = fileMenu->addAction(QStringLiteral("Open"));
        // The separator still uses up a line of the section (the "-" in kSection), so Quit takes
        // the line after it.
        fileMenu->addSeparator();
        quitItem = fileMenu->addAction(QStringLiteral("Quit"));
        // An action placed straight on the bar comes after the whole File menu in depth-first
        // order, so it takes the last line.
        helpItem = menuBar->addAction(QStringLiteral("Help"));
        SetDialogMenuBar(menuBar);
    }
    int Loaded() const { return loadedLanguage; }

    QLabel* label;
    QLineEdit* edit;
    QComboBox* combo;
    QPushButton* button;
    QMenuBar* menuBar;
    QMenu* fileMenu;
    QAction* openItem;
    QAction* quitItem;
    QAction* helpItem;

protected:
    // The base initialization runs first so that the texts are loaded; calling done() during
    // start-up is what lets exec return Accepted at once.
    int OnInitDialog() override {
        ColoredDialog::OnInitDialog();
        if (endAtStart_) done(QDialog::Accepted);
        return 1;
    }

private:
    bool endAtStart_;
};

// Two sections: "other" comes first and must be skipped. "testdlg" lists, in order, the caption,
// label, edit, combo, button, File menu title, Open, separator, Quit and Help, each line ending in
// CRLF.
const QString kSection = QStringLiteral(
    "other==beginning\r\nWrong\r\nwrong\r\nother==ending\r\n"
    "testdlg==beginning\r\n标题\r\n标签\r\n编辑\r\n组合\r\n按钮\r\n文件\r\n打开\r\n-\r\n退出\r\n帮助\r\n"
    "testdlg==ending\r\n");

}  // namespace

TEST(ColoredDialogTest, SectionSetsCaptionChildrenInTemplateOrderAndMenuDepthFirst) {
    Sandbox sandbox;
    sandbox.Write(QStringLiteral("Language00.ini"), Utf16LeWithMark(kSection));
    LanguageDlg dlg(QStringLiteral("testdlg"));
    dlg.EnsureInitialized();

    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("标题"));
    EXPECT_EQ(dlg.label->text(), QStringLiteral("标签"));
    EXPECT_EQ(dlg.edit->text(), QStringLiteral("编辑"));
    EXPECT_EQ(dlg.combo->currentText(), QStringLiteral("组合"));
    EXPECT_EQ(dlg.button->text(), QStringLiteral("按钮"));
    EXPECT_EQ(dlg.fileMenu->title(), QStringLiteral("文件"));
    EXPECT_EQ(dlg.openItem->text(), QStringLiteral("打开"));
    EXPECT_EQ(dlg.quitItem->text(), QStringLiteral("退出"));  // the separator took its own line
    EXPECT_EQ(dlg.helpItem->text(), QStringLiteral("帮助"));
    EXPECT_EQ(dlg.Loaded(), 0);  // the language number is 0 either way
    EXPECT_EQ(dlg.BackgroundColour(), QColor(255, 200, 108));
}

TEST(ColoredDialogTest, CodePageFileIsReadToo) {
    Sandbox sandbox;
    // The file holds GBK bytes instead of UTF-16 with a mark, so reading it depends on the code
    // page set here.
    SetCodePage(QStringLiteral("GBK"));
    sandbox.Write(QStringLiteral("Language00.ini"),
                  ToCodePage(QStringLiteral("testdlg==beginning\r\n全局\r\n标签\r\n")));
    LanguageDlg dlg(QStringLiteral("testdlg"));
    dlg.EnsureInitialized();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("全局"));
    EXPECT_EQ(dlg.label->text(), QStringLiteral("标签"));
    EXPECT_EQ(dlg.edit->text(), QStringLiteral("edit"));  // the file ended: the rest keep theirs
}

TEST(ColoredDialogTest, NoMatchingSectionLeavesEveryTextUnchanged) {
    struct Case {
        const char* what;
        const char* section;
        QByteArray file;  // empty: no file at all
    };
    // In the third case the lines end in a bare LF, which the reader does not take as a line end,
    // so even the section header is not found.
    const Case cases[] = {
        {"no file", "testdlg", {}},
        {"no such section", "absent", Utf16LeWithMark(kSection)},
        {"bare LF line ends", "testdlg",
         Utf16LeWithMark(QStringLiteral("testdlg==beginning\n标题\n标签\n"))},
    };
    for (const Case& c : cases) {
        Sandbox sandbox;
        if (!c.file.isEmpty()) sandbox.Write(QStringLiteral("Language00.ini"), c.file);
        LanguageDlg dlg(QString::fromLatin1(c.section));
        // LoadLanguageTexts is called directly so that its result, 0 in each case, is checked
        // before initialization reads the file again.
        EXPECT_EQ(LoadLanguageTexts(sandbox.File(QStringLiteral("Language00.ini")),
                                    QString::fromLatin1(c.section), &dlg),
                  0)
            << c.what;
        dlg.EnsureInitialized();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("built-in")) << c.what;
        EXPECT_EQ(dlg.label->text(), QStringLiteral("label")) << c.what;
        EXPECT_EQ(dlg.fileMenu->title(), QStringLiteral("File")) << c.what;
    }
}

TEST(ColoredDialogTest, ShortSectionStopsAtItsEndingLine) {
    Sandbox sandbox;
    // Section a holds only a caption and one text before a==ending. B's line after it must not
    // reach the edit, which keeps "edit".
    sandbox.Write(QStringLiteral("Language00.ini"),
                  Utf16LeWithMark(QStringLiteral("a==beginning\r\nA\r\nx\r\na==ending\r\n"
                                           "b==beginning\r\nB\r\n")));
    LanguageDlg dlg(QStringLiteral("a"));
    dlg.EnsureInitialized();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("A"));
    EXPECT_EQ(dlg.label->text(), QStringLiteral("x"));
    EXPECT_EQ(dlg.edit->text(), QStringLiteral("edit"));
}

TEST(ColoredDialogTest, TemplateChildrenAreTheControlsWithAnIdInOrder) {
    LanguageDlg dlg(QString{});
    QList<int> ids;
    // A control without an id would show up as -100 and break the match. The holder widget has no
    // id and is left out, while the nested combo box and button are listed.
    for (QWidget* w : dlg.TemplateChildren()) ids << ControlId(w).value_or(-100);
    EXPECT_EQ(ids, (QList<int>{kStaticTextId, 1000, 1015, 1}));
}

TEST(ColoredDialogTest, EndingTheDialogDuringStartUpReturnsWithoutAModalLoop) {
    Sandbox sandbox;
    LanguageDlg dlg(QStringLiteral("testdlg"), /*endAtStart=*/true);
    // exec returns the result set in OnInitDialog, and the dialog is never left shown.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(ColoredDialogTest, StaticTextsTakeTheStaticColourWhereItCanBeRead) {
    struct ColourDlg : ColoredDialog {
        explicit ColourDlg(const QColor& background) : ColoredDialog(201, nullptr) {
            backgroundColour = background;
            WireBackgroundFill(true);
            WireControlColours(true);
            label = new QLabel(QStringLiteral("text"), this);
            SetControlId(label, kStaticTextId);
            edit = new QLineEdit(this);
            SetControlId(edit, 1000);
        }
        QLabel* label;
        QLineEdit* edit;
    };
    struct Case {
        QColor background;
        QColor text;
    };
    // Blue text is expected on the two light backgrounds and black on the olive one; the cases pin
    // the outcome, not the rule that picks it.
    const Case cases[] = {
        {QColor(200, 200, 108), QColor(0, 122, 200)},
        {QColor(255, 200, 108), QColor(0, 122, 200)},
        {QColor(111, 139, 52), QColor(0, 0, 0)},  // blue on olive would be unreadable
    };
    for (const Case& c : cases) {
        Sandbox sandbox;
        ColourDlg dlg(c.background);
        // The edit's text colour is read before initialization, so any change the colour wiring
        // made to edits would show up.
        const QColor editText = dlg.edit->palette().color(QPalette::Text);
        dlg.EnsureInitialized();
        EXPECT_EQ(dlg.label->palette().color(QPalette::WindowText), c.text) << c.background.name().toStdString();
        EXPECT_EQ(dlg.edit->palette().color(QPalette::Text), editText) << "edits keep their colours";
    }
}
