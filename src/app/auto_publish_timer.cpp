/*
 * Starts each automatic publishing pass on its own thread and keeps it in passes_ with a shared
 * done flag. CollectEnded joins and drops the threads whose flag is set. WaitForPasses stops the
 * timer, processes events until every flag is set, then collects them; the destructor calls it, so
 * no pass thread outlives the object.
 */
#include "app/auto_publish_timer.h"

#include "config/run_settings.h"
#include "app/synchronous_call.h"
#include "config/tesspar_ini.h"

int AutoPublishTimer::ConfiguredIntervalMs() {
    constexpr int kDaySeconds = 24 * 3600;
    bool ok = false;
    const int seconds =
        TessparIniValue(QStringLiteral("AutoPublishIntervalSeconds")).trimmed().toInt(&ok);
    // Example: "90" gives 90000 ms; "0", "86401" or "abc" give kIntervalMs.
    return ok && seconds > 0 && seconds <= kDaySeconds ? seconds * 1000 : kIntervalMs;
}

AutoPublishTimer::AutoPublishTimer(std::function<int()> pass, QObject* parent)
    : QObject(parent), pass_(std::move(pass)) {
    connect(&timer_, &QTimer::timeout, this, &AutoPublishTimer::Tick);
}

AutoPublishTimer::~AutoPublishTimer() { WaitForPasses(); }

void AutoPublishTimer::Start(int intervalMs) { timer_.start(intervalMs); }

void AutoPublishTimer::Tick() {
    CollectEnded();
    if (g_autoPublish != 1) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread holds its own copies of pass_ and the flag; done is set only after pass returns.
    passes_.push_back(Pass{std::thread([pass = pass_, done] {
                                pass();
                                *done = true;
                            }),
                           done});
    ++started_;
}

void AutoPublishTimer::CollectEnded() {
    for (auto it = passes_.begin(); it != passes_.end();) {
        if (*it->done) {
            it->thread.join();
            it = passes_.erase(it);
        } else {
            ++it;
        }
    }
}

void AutoPublishTimer::WaitForPasses() {
    timer_.stop();
    WaitProcessingEvents([this] {
        for (const Pass& p : passes_)
            if (!*p.done) return false;
        return true;
    });
    CollectEnded();
}
