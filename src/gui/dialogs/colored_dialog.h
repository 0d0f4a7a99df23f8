#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

class QMenuBar;

// A dialog with its own background colour, colours for its controls, and texts taken from the UI
// language file Language00.ini. The controls of a dialog's template are the descendant widgets that
// carry a control id (control_id.h), static texts included; their template order is the order of
// the .ui file.
class ColoredDialog : public QDialog {
    Q_OBJECT
public:
    ColoredDialog(int resourceId, QWidget* parent, int languageIndex = 0);
    ~ColoredDialog() override;

    // Runs OnInitDialog once; exec() and the first show call it too, tests may call it directly.
    void EnsureInitialized();
    int exec() override;
    // Ending the dialog during OnInitDialog makes exec() return at once with that result.
    void done(int r) override;

    // The template's controls in template order (statics included).
    QList<QWidget*> TemplateChildren() const;
    int ResourceId() const { return resourceId_; }
    QColor BackgroundColour() const { return backgroundColour; }

protected:
    // The dialog's start-up: applies the language texts; subclasses call it first.
    virtual int OnInitDialog();
    // Paints the client area with the background brush; returns 1.
    virtual int FillBackground();
    // Which of the base's colour services this dialog wires in.
    void WireBackgroundFill(bool on) { wireBackground_ = on; }
    void WireControlColours(bool on) { wireControlColours_ = on; }
    // A menu bar of the dialog, translated after the children when present.
    void SetDialogMenuBar(QMenuBar* menuBar) { menuBar_ = menuBar; }
    QMenuBar* DialogMenuBar() const { return menuBar_; }

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QColor backgroundColour;  // invalid means not set: RGB(255,200,108) at initialisation
    int loadedLanguage = 0;
    int languageIndex;
    QString languageSection;

private:
    friend int LoadLanguageTexts(const QString& filePath, const QString& section,
                                 ColoredDialog* window);
    void ApplyControlColours();

    int resourceId_;
    bool initialized_ = false;
    bool initializing_ = false;
    bool endedDuringInit_ = false;
    bool wireBackground_ = false;
    bool wireControlColours_ = false;
    QMenuBar* menuBar_ = nullptr;
};

// Applies a section of a language file to a window: caption, template children in order, then the
// menu bar depth first. Returns 1 when the section was applied, 0 when the file or section is
// missing (texts unchanged).
int LoadLanguageTexts(const QString& filePath, const QString& section, ColoredDialog* window);
