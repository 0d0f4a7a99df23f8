/*
 * Maps each path to the steady-clock time its last write close was recorded, under one mutex
 * shared by the watchers that record and the workers that ask.
 */
#include "pipeline/write_close_log.h"

namespace {
// The log only has to outlive an item's wait; a busy server's closes would otherwise pile up.
constexpr int kKeptCloses = 10000;
constexpr std::chrono::hours kKeptFor{24};
}  // namespace

void WriteCloseLog::Record(const QString& path) {
    std::lock_guard lock(lock_);
    const Clock::time_point now = Clock::now();
    // A repeated close of the same path replaces the earlier time.
    closes_.insert(path, now);
    // Pruning starts only past 10000 entries and removes only entries older than 24 hours, so the
    // log stays above 10000 while all its entries are recent.
    if (closes_.size() > kKeptCloses) ForgetOld(now);
}

void WriteCloseLog::Rename(const QString& from, const QString& to) {
    std::lock_guard lock(lock_);
    const auto it = closes_.constFind(from);
    if (it == closes_.constEnd()) return;
    // The close time moves to the new name and overwrites any close already recorded for `to`.
    const Clock::time_point when = it.value();
    closes_.erase(it);
    closes_.insert(to, when);
}

bool WriteCloseLog::Seen(const QString& path, Clock::time_point* when) const {
    std::lock_guard lock(lock_);
    const auto it = closes_.constFind(path);
    if (it == closes_.constEnd()) return false;
    if (when) *when = it.value();
    return true;
}

void WriteCloseLog::ForgetOld(Clock::time_point now) {
    for (auto it = closes_.begin(); it != closes_.end();)
        it = now - it.value() > kKeptFor ? closes_.erase(it) : std::next(it);
}
