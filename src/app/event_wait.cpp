/*
 * Polls `done` until it holds, handling queued UI-thread events for up to 20 ms and sleeping 10 ms
 * between polls.
 */
#include "app/event_wait.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

void WaitProcessingEvents(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
