/*
 * Keeps sessions in a hash keyed by the digest of their id, under one mutex. Open makes a session,
 * Touch checks one and restarts its idle time, and Close and CloseAll end sessions. Expired
 * entries are removed lazily: by DropExpired during Open, and by Touch when it meets one.
 */
#include "web/session_store.h"

#include "web/secret_token.h"

std::optional<SessionStore::Opened> SessionStore::Open() {
    // Both tokens are made before the lock is taken, so random generation never runs under it.
    Opened opened{NewSecretToken(), NewSecretToken()};
    if (opened.id.isEmpty() || opened.csrfToken.isEmpty()) return std::nullopt;
    const auto now = clock_();
    std::lock_guard lock(lock_);
    // Expired sessions are dropped first, so they never count towards kMostSessions and never cost
    // a live session its place.
    DropExpired(now);
    // A full store gives up its least recently used session rather than refusing a login.
    if (sessions_.size() >= kMostSessions) {
        auto oldest = sessions_.begin();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if (it->lastUsed < oldest->lastUsed) oldest = it;
        }
        sessions_.erase(oldest);
    }
    sessions_.insert(SecretDigest(opened.id), Entry{opened.csrfToken, now});
    return opened;
}

std::optional<QByteArray> SessionStore::Touch(const QByteArray& id) {
    if (id.isEmpty()) return std::nullopt;
    const auto now = clock_();
    std::lock_guard lock(lock_);
    // Looked up by digest: how long the look-up takes says nothing about the id itself.
    const auto it = sessions_.find(SecretDigest(id));
    if (it == sessions_.end()) return std::nullopt;
    // An idle time of exactly kIdleLimit already counts as expired.
    if (now - it->lastUsed >= kIdleLimit) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->lastUsed = now;
    return it->csrfToken;
}

void SessionStore::Close(const QByteArray& id) {
    std::lock_guard lock(lock_);
    // Removing an id that is not stored does nothing.
    sessions_.remove(SecretDigest(id));
}

void SessionStore::CloseAll() {
    std::lock_guard lock(lock_);
    sessions_.clear();
}

int SessionStore::Count() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(sessions_.size());
}

void SessionStore::DropExpired(std::chrono::steady_clock::time_point now) {
    sessions_.removeIf(
        [now](const auto& item) { return now - item.value().lastUsed >= kIdleLimit; });
}
