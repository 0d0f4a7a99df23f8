/*
 * Installs itself as the message-box service for its lifetime and shows each message as a modal OK
 * box on the thread that owns it; calls from other threads are passed there, or written out once
 * SetLoopEnded was called.
 */
#include "gui/widget_message_box.h"

#include "support/log_writer.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

WidgetMessageBox::WidgetMessageBox() { SetMessageBoxService(this); }

WidgetMessageBox::~WidgetMessageBox() { SetMessageBoxService(nullptr); }

void WidgetMessageBox::Show(const QString& text, const QString& caption) {
    if (QThread::currentThread() == thread()) {
        ShowHere(text, caption);
        return;
    }
    if (loopEnded_) {
        const QString line = caption + QStringLiteral(": ") + text;
        std::fprintf(stderr, "%s\n", qPrintable(line));
        LogLine(line);
        return;
    }
    // Blocks the calling worker until the box on the owning thread is closed, which needs that
    // thread's event loop to still be running.
    QMetaObject::invokeMethod(
        this, [this, text, caption] { ShowHere(text, caption); }, Qt::BlockingQueuedConnection);
}

void WidgetMessageBox::ShowHere(const QString& text, const QString& caption) {
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}
