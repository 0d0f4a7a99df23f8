/*
 * Runs a callback on a context object's thread and waits for it. It also lets the UI thread keep
 * handling events, in 20 ms slices with 10 ms sleeps, until a condition holds.
 */
#include "app/synchronous_call.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <thread>

void UiThreadCaller::Call(const std::function<void()>& call) {
    if (loopEnded_ || QThread::currentThread() == context_->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(context_, call, Qt::BlockingQueuedConnection);
}

void WaitProcessingEvents(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
