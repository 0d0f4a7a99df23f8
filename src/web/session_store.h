#pragma once

#include "web/console_clock.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <mutex>
#include <optional>

// The logged-in browsers. A session is known by a random 256-bit id (the cookie) and carries a
// CSRF token of its own; it ends when it has not been used for the idle limit, at logout, or when
// the password changes. Ids are kept by their digest only. Safe from any thread.
class SessionStore {
public:
    static constexpr std::chrono::hours kIdleLimit{12};
    static constexpr int kMostSessions = 1000;

    explicit SessionStore(ConsoleClock clock) : clock_(std::move(clock)) {}

    struct Opened {
        QByteArray id;
        QByteArray csrfToken;
    };
    // A new session; nullopt when no random bytes could be had.
    std::optional<Opened> Open();
    // The CSRF token of a live session, whose idle time then starts again; nullopt for an unknown
    // or expired id.
    std::optional<QByteArray> Touch(const QByteArray& id);
    void Close(const QByteArray& id);
    void CloseAll();
    int Count() const;

private:
    struct Entry {
        QByteArray csrfToken;
        std::chrono::steady_clock::time_point lastUsed;
    };
    void DropExpired(std::chrono::steady_clock::time_point now);

    ConsoleClock clock_;
    mutable std::mutex lock_;
    QHash<QByteArray, Entry> sessions_;  // by SecretDigest(id); guarded by lock_
};
