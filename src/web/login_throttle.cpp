#include "web/login_throttle.h"

namespace {
// Beyond this many addresses the stale records are swept, so that a flood of addresses cannot
// grow the table without end.
constexpr qsizetype kSweepAbove = 4096;
}  // namespace

int LoginThrottle::BlockedSeconds(const QString& address) {
    const TimePoint now = clock_();
    std::lock_guard lock(lock_);
    const auto it = records_.constFind(address);
    if (it == records_.constEnd() || it->blockedUntil <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::seconds>(it->blockedUntil - now);
    return static_cast<int>(left.count());
}

void LoginThrottle::Failed(const QString& address) {
    const TimePoint now = clock_();
    std::lock_guard lock(lock_);
    if (records_.size() > kSweepAbove) DropStale(now);
    Record& record = records_[address];
    while (!record.failures.isEmpty() && now - record.failures.first() >= kWindow)
        record.failures.removeFirst();
    record.failures.append(now);
    if (record.failures.size() >= kFailures) {
        record.blockedUntil = now + kBlock;
        // The block is the penalty for these failures; after it the address starts afresh.
        record.failures.clear();
    }
}

void LoginThrottle::Succeeded(const QString& address) {
    std::lock_guard lock(lock_);
    records_.remove(address);
}

void LoginThrottle::DropStale(TimePoint now) {
    records_.removeIf([now](const auto& item) {
        const Record& record = item.value();
        const bool recentFailure =
            !record.failures.isEmpty() && now - record.failures.last() < kWindow;
        return !recentFailure && record.blockedUntil <= now;
    });
}
