#include "gui/dialogs/colored_dialog.h"

#include "gui/dialogs/control_id.h"
#include "gui/dialogs/control_text.h"
#include "support/program_path.h"
#include "support/text_file_reader.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

const QColor kDefaultBackground(255, 200, 108);
const QColor kStaticText(0, 122, 200);
const QColor kScrollBarText(0, 0, 255);

// Section lines are at most 255 characters; the buffer keeps the line end, which is part of the
// comparison (a file saved with bare LF line ends matches no section).
constexpr int kLineBuffer = 256;

// Reads the next text line of a section. The section's closing line ends it early, so that a
// section shorter than its dialog never hands the next section's texts to the remaining controls.
bool NextText(TextFileReader& file, const QString& endLine, QString& text) {
    try {
        if (!file.ReadString(text)) return false;
    } catch (const TextFileReader::ReadError&) {
        return false;
    }
    return text != endLine;
}

bool FindSection(TextFileReader& file, const QString& beginLine) {
    char16_t buffer[kLineBuffer];
    try {
        while (file.ReadString(buffer, kLineBuffer)) {
            if (QStringView(buffer) == beginLine) return true;
        }
    } catch (const TextFileReader::ReadError&) {
    }
    return false;
}

// Depth first: an item, then the items of its submenu. Separators are items too, so they take a
// line (and stay separators).
bool TranslateMenu(TextFileReader& file, const QString& endLine, const QList<QAction*>& items) {
    for (QAction* item : items) {
        QString text;
        if (!NextText(file, endLine, text)) return false;
        if (item->isSeparator()) continue;
        if (QMenu* submenu = item->menu()) {
            submenu->setTitle(text);
            if (!TranslateMenu(file, endLine, submenu->actions())) return false;
        } else {
            item->setText(text);
        }
    }
    return true;
}

double Luminance(const QColor& colour) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The static text colour wherever it can be read; on a background too close to it (the log
// dialog's olive), black or white, whichever stands out more.
QColor ReadableOn(const QColor& preferred, const QColor& background) {
    constexpr double kMinimumContrast = 2.0;
    if (Contrast(preferred, background) >= kMinimumContrast) return preferred;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return Contrast(black, background) >= Contrast(white, background) ? black : white;
}

// Only the text drawn on the dialog's own background; a group box passes its palette on to the
// controls inside it, whose edits and buttons keep their own text colours.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

ColoredDialog::ColoredDialog(int resourceId, QWidget* parent, int languageIndex)
    : QDialog(parent), languageIndex(languageIndex), resourceId_(resourceId) {}

ColoredDialog::~ColoredDialog() = default;

void ColoredDialog::EnsureInitialized() {
    if (initialized_) return;
    initialized_ = true;
    if (!backgroundColour.isValid()) backgroundColour = kDefaultBackground;
    initializing_ = true;
    OnInitDialog();
    initializing_ = false;
    if (wireControlColours_) ApplyControlColours();
}

int ColoredDialog::exec() {
    EnsureInitialized();
    // A dialog that ends itself while it starts up (the main window does when the configuration
    // is unusable) must not enter its modal loop.
    if (endedDuringInit_) return result();
    return QDialog::exec();
}

void ColoredDialog::done(int r) {
    if (initializing_) endedDuringInit_ = true;
    QDialog::done(r);
}

QList<QWidget*> ColoredDialog::TemplateChildren() const {
    QList<QWidget*> children;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (ControlId(child).has_value()) children.append(child);
    }
    return children;
}

int ColoredDialog::OnInitDialog() {
    const QString file = ResolveProgramPath(QString::asprintf("Language%02d.ini", languageIndex));
    if (LoadLanguageTexts(file, languageSection, this) == 1) loadedLanguage = languageIndex;
    return 1;
}

int ColoredDialog::FillBackground() {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColour);
    return 1;
}

void ColoredDialog::showEvent(QShowEvent* event) {
    EnsureInitialized();
    QDialog::showEvent(event);
}

void ColoredDialog::paintEvent(QPaintEvent* event) {
    if (wireBackground_) {
        FillBackground();
        return;
    }
    QDialog::paintEvent(event);
}

// Static texts, check boxes, radio buttons and group boxes are drawn on the dialog's colour in
// the static text colour. Push buttons draw their own face, so the button colour shows nowhere
// on them and they keep the standard look (yellow on a grey face would be unreadable); edits keep
// the standard colours.
void ColoredDialog::ApplyControlColours() {
    const QColor background = wireBackground_ ? backgroundColour : palette().color(QPalette::Window);
    const QColor staticText = ReadableOn(kStaticText, background);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QRadioButton*>(child) || qobject_cast<QGroupBox*>(child)) {
            SetTextColour(child, staticText);
        } else if (auto* bar = qobject_cast<QScrollBar*>(child);
                   bar && ControlId(bar).has_value()) {
            SetTextColour(bar, kScrollBarText);
        }
    }
}

int LoadLanguageTexts(const QString& filePath, const QString& section, ColoredDialog* window) {
    TextFileReader file;
    if (!file.Open(filePath, TextFileReader::modeRead)) return 0;
    if (!FindSection(file, section + QStringLiteral("==beginning\r\n"))) return 0;

    const QString endLine = section + QStringLiteral("==ending");
    QString text;
    if (!NextText(file, endLine, text)) return 1;
    window->setWindowTitle(text);
    for (QWidget* child : window->TemplateChildren()) {
        if (!NextText(file, endLine, text)) return 1;
        SetWindowText(child, text);
    }
    if (QMenuBar* menuBar = window->DialogMenuBar()) TranslateMenu(file, endLine, menuBar->actions());
    return 1;
}
