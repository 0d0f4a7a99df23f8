#pragma once

#include <QObject>

#include <atomic>
#include <functional>

// The synchronous window messages of workers: a call made on the UI thread while the worker
// waits for it.
class UiThreadCaller {
public:
    explicit UiThreadCaller(QObject* context) : context_(context) {}

    // Runs `call` on the context's thread and returns once it has run. Called on that thread, or
    // after its event loop has ended (nobody would take the call then), it runs at once.
    void Call(const std::function<void()>& call);
    void SetLoopEnded() { loopEnded_ = true; }

private:
    QObject* context_;
    std::atomic<bool> loopEnded_{false};
};

// Waits until `done` is true, handling the UI thread's events meanwhile, so that threads waiting
// on a UI-thread call can finish.
void WaitProcessingEvents(const std::function<bool()>& done);
