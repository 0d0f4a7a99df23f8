// A UI language file (Language00.ini): finding the section in lines of a bounded buffer, the
// caption, the controls in template order and the menu depth first.

#include "fuzz_targets.h"

#include "gui/dialogs/control_id.h"
#include "gui/dialogs/control_text.h"
#include "gui/dialogs/colored_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

// A small dialog of every kind of control a template holds, with a menu bar that has a submenu
// and a separator, so that every branch of the loader has something to translate.
class LanguageFuzzDlg : public ColoredDialog {
public:
    LanguageFuzzDlg() : ColoredDialog(102, nullptr) {
        languageSection = QStringLiteral("maindlg");
        SetControlId(new QLabel(this), kStaticTextId);
        SetControlId(new QLineEdit(this), 1000);
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        SetControlId(combo, 1001);
        SetControlId(new QPushButton(this), 1);
        auto* bar = new QMenuBar(this);
        QMenu* file = bar->addMenu(QStringLiteral("file"));
        file->addAction(QStringLiteral("open"));
        file->addSeparator();
        file->addMenu(QStringLiteral("recent"))->addAction(QStringLiteral("one"));
        bar->addMenu(QStringLiteral("help"))->addAction(QStringLiteral("about"));
        SetDialogMenuBar(bar);
    }
    QString Section() const { return languageSection; }
};

bool HoldsLineEnd(const QString& text) { return text.contains(QLatin1Char('\n')); }

void CheckMenu(const QList<QAction*>& items) {
    for (QAction* item : items) {
        FUZZ_CHECK(!HoldsLineEnd(item->text()));
        if (QMenu* submenu = item->menu()) CheckMenu(submenu->actions());
    }
}

}  // namespace

int FuzzLanguageFile(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzFile(QStringLiteral("Language00.ini"), data, size);
    // One dialog for the run: each input overwrites the texts the previous one set.
    static LanguageFuzzDlg* dialog = new LanguageFuzzDlg;
    const int result = LoadLanguageTexts(path, dialog->Section(), dialog);
    FUZZ_CHECK(result == 0 || result == 1);

    // Each text is one line of the file, never a line end and never the next line as well.
    FUZZ_CHECK(!HoldsLineEnd(dialog->windowTitle()));
    for (QWidget* child : dialog->TemplateChildren()) FUZZ_CHECK(!HoldsLineEnd(WindowText(child)));
    const QList<QMenuBar*> bars = dialog->findChildren<QMenuBar*>();
    for (QMenuBar* bar : bars) CheckMenu(bar->actions());
    return 0;
}
