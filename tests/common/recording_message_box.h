/*
 * Replaces the program's message box service while it lives, recording each text and caption
 * instead of showing them; a mutex guards the list so any thread may show.
 */
#pragma once

#include "support/message_box.h"

#include <QList>
#include <QString>

#include <mutex>

// Records every message box the code under test shows; installed for its lifetime.
class RecordingMessageBox : public MessageBoxService {
public:
    struct Shown {
        QString text;
        QString caption;
    };
    RecordingMessageBox() { SetMessageBoxService(this); }
    ~RecordingMessageBox() override { SetMessageBoxService(nullptr); }

    void Show(const QString& text, const QString& caption) override {
        std::lock_guard lock(lock_);
        shown_.append({text, caption});
    }
    // Returns a copy taken under the lock, so a test can read it while other threads keep showing.
    QList<Shown> All() const {
        std::lock_guard lock(lock_);
        return shown_;
    }
    int Count() const {
        std::lock_guard lock(lock_);
        return static_cast<int>(shown_.size());
    }

private:
    mutable std::mutex lock_;
    QList<Shown> shown_;
};
