#pragma once

#include "web/console_clock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <mutex>

// Guessing the password is slowed per client address: five failed logins within a minute block
// that address's logins for a minute (the console answers 429 without looking at the password).
// Safe from any thread.
class LoginThrottle {
public:
    static constexpr int kFailures = 5;
    static constexpr std::chrono::seconds kWindow{60};
    static constexpr std::chrono::seconds kBlock{60};

    explicit LoginThrottle(ConsoleClock clock) : clock_(std::move(clock)) {}

    // Seconds until `address` may try again; 0 when it may now.
    int BlockedSeconds(const QString& address);
    void Failed(const QString& address);
    void Succeeded(const QString& address);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Record {
        QList<TimePoint> failures;  // within the window, oldest first
        TimePoint blockedUntil{};
    };
    void DropStale(TimePoint now);

    ConsoleClock clock_;
    std::mutex lock_;
    QHash<QString, Record> records_;  // guarded by lock_
};
