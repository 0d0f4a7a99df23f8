/*
 * Reads and writes a control's visible text by trying each supported Qt widget type in turn with
 * qobject_cast. The first type that matches decides which accessor is used, and a widget that
 * matches none reads as empty and ignores writes.
 */
#include "gui/dialogs/control_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// QAbstractButton covers push buttons, check boxes and radio buttons alike; a combo box gives its
// current text whether or not it is editable.
QString WindowText(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    return QString();
}

// The types are tried in the same order as in WindowText, so a control writes through the same
// accessor it reads from.
void SetWindowText(QWidget* widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(widget)) rich->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A drop-down list has no edit part to take a text.
        if (combo->isEditable()) combo->setEditText(text);
    }
}
