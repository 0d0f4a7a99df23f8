#pragma once

#include <QString>

class QWidget;

// The window text of a control, whatever kind of control it is: a label's or button's text, a
// group box's title, an edit's content, an editable combo box's edit text. Controls without a
// text (lists, progress bars) give the empty text and ignore a new one.
QString WindowText(const QWidget* widget);
void SetWindowText(QWidget* widget, const QString& text);
