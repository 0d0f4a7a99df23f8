/*
 * Sends synthetic key and mouse events straight to a widget through QApplication::sendEvent, each
 * click as a press followed by a release, so the widget handles them at once, without a running
 * event loop.
 */
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// Operator input delivered straight to a widget, as the window system would.
inline void KeyClick(QWidget* widget, int key, const QString& text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types a text character by character.
inline void KeyClicks(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // Letters map to Qt::Key_A plus their offset in the alphabet, using the upper-case form,
        // so 'b' gives Qt::Key_B with the text "b"; any other character uses its code point as the
        // key.
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        KeyClick(widget, key, QString(c),
                 c.isUpper() ? Qt::ShiftModifier : Qt::KeyboardModifiers(Qt::NoModifier));
    }
}

inline void MouseClick(QWidget* widget, const QPoint& at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // After the release no button is held, hence Qt::NoButton as the buttons state.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
