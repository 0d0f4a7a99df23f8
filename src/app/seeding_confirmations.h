#pragma once

#include "publish/notifier.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Hands published releases to a seeding client reached through its API (Transmission,
// qBittorrent) and asks it until it reports the release checking or seeding at 100%. Each hand-off
// is recorded in the work queue first (stage "seeding"), so one that fails, times out or is cut off
// by a stop or a crash is tried again at the next automatic pass, also after a restart. One thread,
// owned here, does the talking, so a slow client never holds a publishing worker.
// How often the client is asked while a release is not confirmed yet.
struct SeedingTiming {
    std::chrono::milliseconds poll{5000};
};

class SeedingConfirmations {
public:
    using Timing = SeedingTiming;

    explicit SeedingConfirmations(Notifier* notifier, Timing timing = Timing());
    ~SeedingConfirmations();
    SeedingConfirmations(const SeedingConfirmations&) = delete;
    SeedingConfirmations& operator=(const SeedingConfirmations&) = delete;

    // The hand-off of one release: the configured command started at once, or, for a client
    // with an API, recorded and queued. From any thread; returns at once.
    void HandOff(const QString& contentPath, const QString& torrentPath);
    // Queues every recorded hand-off that is not confirmed yet (the automatic pass).
    void RetryPending();
    void Stop();

private:
    struct Pending {
        qint64 id = 0;
        QString contentPath;
        QString torrentPath;
    };
    void Queue(Pending pending);
    void Run(std::stop_token stop);
    // Add and confirm; true when confirmed.
    bool Confirm(const Pending& pending, std::stop_token stop);

    Notifier* notifier_;
    Timing timing_;
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<Pending> queue_;  // guarded by lock_
    QList<qint64> queued_;       // guarded by lock_: ids in the queue or in work
    QSet<QString> notified_;     // guarded by lock_: releases whose failure was told
    std::jthread thread_;
};
