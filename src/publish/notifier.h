#pragma once

#include "publish/notify_config.h"
#include "publish/notify_event.h"

#include <QDateTime>
#include <QList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// The waits of notifying. The program keeps the defaults; tests shorten them.
struct NotifierTuning {
    // Events of one kind are gathered for this long from the first of them, then sent as one
    // message, so that a burst (a full disk failing every item) gives one message, not hundreds.
    std::chrono::milliseconds batchWindow{60000};
    // One send to one receiver (connection, request and answer) ends after this.
    std::chrono::milliseconds sendTimeout{10000};
    // Stop sends what is still queued for at most this long, then abandons the rest.
    std::chrono::milliseconds stopDrain{15000};
    std::size_t queueLimit = 1000;
};

struct NotifierStats {
    int delivered = 0;  // messages a receiver took (a 2xx answer; the mail server's acceptance)
    int failed = 0;     // messages a receiver did not take
    int dropped = 0;    // events dropped from a full queue, or given after Stop
};

// Sends events to the receivers of [Notify] from one thread of its own, so that a receiver that is
// slow or down never holds the program: Notify only queues. The queue holds at most
// tuning.queueLimit events; when it is full the oldest is dropped, with a log line. A failed
// send is logged and not repeated: the next event is news of its own.
class Notifier {
public:
    explicit Notifier(NotifyConfig config, NotifierTuning tuning = NotifierTuning());
    // Stops, as Stop does.
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // Queues the event (its time set to now when not valid) and returns at once; from any thread.
    // An event given after Stop is dropped.
    void Notify(NotifyEvent event);

    // Sends every queued event at once, without waiting for the batch window, for at most
    // tuning.stopDrain; then ends any send still running and joins the sender thread. Later calls
    // do nothing.
    void Stop();

    NotifierStats Stats() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Queued {
        NotifyEvent event;
        Clock::time_point queuedAt;
    };

    void Run(std::stop_token stop);
    void Send(const QList<NotifyEvent>& batch);

    const NotifyConfig config_;
    const NotifierTuning tuning_;
    std::stop_source abort_;  // ends the sends in flight when the drain time is over

    mutable std::mutex lock_;
    std::condition_variable_any wake_;  // an event was queued
    std::condition_variable_any done_;  // the sender thread finished its drain
    std::deque<Queued> queue_;          // guarded by lock_
    bool stopping_ = false;             // guarded by lock_
    bool drained_ = false;              // guarded by lock_
    std::once_flag stopOnce_;

    std::atomic<int> delivered_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> dropped_{0};

    std::jthread thread_;  // last: it starts once everything it uses is ready
};
