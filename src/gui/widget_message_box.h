#pragma once

#include "support/message_box.h"

#include <QObject>

#include <atomic>

// Message boxes of the window program: modal, with an OK button, always shown on the UI thread;
// a worker that asks for one waits until the operator has closed it. Once the event loop has
// ended, messages from workers go to standard error and magnet.log instead.
class WidgetMessageBox : public QObject, public MessageBoxService {
    Q_OBJECT
public:
    WidgetMessageBox();  // installs itself
    ~WidgetMessageBox() override;

    void Show(const QString& text, const QString& caption) override;
    void SetLoopEnded() { loopEnded_ = true; }

private:
    void ShowHere(const QString& text, const QString& caption);

    std::atomic<bool> loopEnded_{false};
};
