/*
 * Queues events from any thread and sends them, batched by kind, from one sender thread. Notify
 * appends to queue_ under lock_. Run waits until the oldest event's batch window has passed, takes
 * every queued event of that kind, and releases the lock while Send posts one message to every
 * webhook, ntfy and Gotify URL and, when configured, by mail. Stop shuts Notify out, lets Run send
 * the rest at once, waits up to stopDrain, then aborts sends in flight and joins.
 */
#include "publish/notifier.h"

#include "publish/web_request.h"
#include "support/log_writer.h"

#include <QUrl>

#include <algorithm>

namespace {

// Example: an event of some kind with release "R" gives that kind's name followed by ":R"; without
// a release, the name alone.
QString EventLabel(const NotifyEvent& event) {
    return NotifyKindName(event.kind) +
           (event.release.isEmpty() ? QString() : QLatin1Char(':') + event.release);
}

}  // namespace

Notifier::Notifier(NotifyConfig config, NotifierTuning tuning)
    : config_(std::move(config)),
      tuning_(tuning),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

Notifier::~Notifier() { Stop(); }

void Notifier::Notify(NotifyEvent event) {
    if (!event.time.isValid()) event.time = QDateTime::currentDateTimeUtc();
    std::optional<NotifyEvent> dropped;
    bool refused = false;
    {
        std::lock_guard hold(lock_);
        if (stopping_) {
            refused = true;
        } else {
            // The emptiness test keeps a queueLimit of 0 from popping an empty deque. Example: at
            // limit 1000 with 1000 queued, the oldest goes and the queue stays at 1000.
            if (queue_.size() >= tuning_.queueLimit && !queue_.empty()) {
                dropped = std::move(queue_.front().event);
                queue_.pop_front();
            }
            queue_.push_back({std::move(event), Clock::now()});
        }
    }
    // The log is written outside the lock, so that neither the caller nor the sender waits on it.
    if (refused) {
        // The event was not moved on this path, so it can still be labelled.
        ++dropped_;
        LogLine(QStringLiteral("Notifier:stopped, not sent:") + EventLabel(event));
        return;
    }
    wake_.notify_one();
    if (dropped) {
        ++dropped_;
        LogLine(QStringLiteral("Notifier:queue full, oldest dropped:") + EventLabel(*dropped));
    }
}

void Notifier::Stop() {
    std::call_once(stopOnce_, [this] {
        {
            std::lock_guard hold(lock_);
            // Set under the lock before the stop is requested: once Run sees the stop and an empty
            // queue, no Notify can add to the queue.
            stopping_ = true;
        }
        // Wakes Run's waits and makes every pending batch due at once.
        thread_.request_stop();
        {
            std::unique_lock hold(lock_);
            // Gives up after stopDrain even if Run has not finished.
            done_.wait_for(hold, tuning_.stopDrain, [this] { return drained_; });
        }
        // The stop reaches the token that Send hands to each request and mail.
        abort_.request_stop();
        if (thread_.joinable()) thread_.join();
    });
}

NotifierStats Notifier::Stats() const {
    return NotifierStats{delivered_.load(), failed_.load(), dropped_.load()};
}

void Notifier::Run(std::stop_token stop) {
    std::unique_lock hold(lock_);
    while (true) {
        if (queue_.empty()) {
            // Run leaves only with an empty queue, so each event queued before Stop is sent or
            // abandoned.
            if (stop.stop_requested()) break;
            wake_.wait(hold, stop, [this] { return !queue_.empty(); });
            continue;
        }
        // The oldest event opens the batch that is due first: each kind's batch is due a window
        // after its own oldest event.
        const Clock::time_point due = queue_.front().queuedAt + tuning_.batchWindow;
        if (!stop.stop_requested() && Clock::now() < due) {
            // The predicate is never true, so only the due time or the stop ends this wait. A new
            // event cannot make an earlier batch due.
            wake_.wait_until(hold, stop, due, [] { return false; });
            continue;
        }
        // Newer events of this kind join the batch even if their own window has not passed.
        const NotifyKind kind = queue_.front().event.kind;
        QList<NotifyEvent> batch;
        for (auto queued = queue_.begin(); queued != queue_.end();) {
            if (queued->event.kind == kind) {
                batch.append(std::move(queued->event));
                queued = queue_.erase(queued);
            } else {
                ++queued;
            }
        }
        // The lock is released during Send, so Notify never waits on a receiver.
        hold.unlock();
        Send(batch);
        hold.lock();
    }
    // Set under the lock so that Stop's predicate sees it.
    drained_ = true;
    hold.unlock();
    done_.notify_all();
}

void Notifier::Send(const QList<NotifyEvent>& batch) {
    const NotifyMessage message = ComposeNotifyMessage(batch);
    const std::stop_token abort = abort_.get_token();
    const WebTimeouts timeouts{tuning_.sendTimeout, tuning_.sendTimeout};
    // Counts once per receiver, so one batch sent to three receivers can add three to delivered_.
    const auto note = [this](bool delivered, const QString& receiver, const QString& why) {
        if (delivered) {
            ++delivered_;
            return;
        }
        ++failed_;
        LogLine(QStringLiteral("Notifier:not sent to %1:%2").arg(receiver, why));
    };
    const auto post = [&](const QString& url, const WebHeaders& headers, const QByteArray& body,
                          const QString& receiver) {
        WebRequest request;
        request.url = url;
        request.method = "POST";
        request.headers = headers;
        request.body = body;
        request.timeouts = timeouts;
        const WebAnswer answer = SendWebRequest(request, abort);
        // Only a 2xx counts. A 302, for example, is counted as failed and logged as "HTTP 302".
        const bool taken = answer.Answered() && answer.httpStatus >= 200 && answer.httpStatus < 300;
        note(taken, receiver + QLatin1Char(' ') + ShownUrl(url),
             answer.Answered() ? QStringLiteral("HTTP %1").arg(answer.httpStatus) : answer.message);
    };
    for (const QString& url : config_.webhooks)
        post(url, {{"Content-Type", "application/json"}}, message.json, QStringLiteral("webhook"));
    for (const QString& url : config_.ntfy) {
        post(url,
             {{"Content-Type", "text/plain; charset=utf-8"},
              {"Title", message.title.toLatin1()},
              {"Priority", QByteArray::number(message.priority)}},
             message.text.toUtf8(), QStringLiteral("ntfy"));
    }
    // Gotify reads form fields, not a body with headers; its priorities run from 0 to 10.
    static constexpr int kGotifyPriority[] = {0, 1, 2, 5, 8, 10};
    // Built once and sent to every Gotify URL. The percent-encoding keeps an "&" in the title from
    // splitting the form. Example: priority 3 maps to kGotifyPriority[3] = 5, and priority 9 is
    // clamped to 5 and maps to 10.
    const QByteArray form = "title=" + QUrl::toPercentEncoding(message.title) +
                            "&message=" + QUrl::toPercentEncoding(message.text) + "&priority=" +
                            QByteArray::number(kGotifyPriority[std::clamp(message.priority, 1, 5)]);
    for (const QString& url : config_.gotify) {
        post(url, {{"Content-Type", "application/x-www-form-urlencoded"}}, form,
             QStringLiteral("gotify"));
    }
    if (config_.mail) {
        const MailResult mail =
            SendMail(config_.smtp, message.title, message.text, tuning_.sendTimeout, abort);
        // Only a mail status of 1 counts as delivered.
        note(mail.status == 1, QStringLiteral("mail ") + ShownUrl(config_.smtp.url), mail.message);
    }
}
