/*
 * Unit tests for LoginThrottle and SessionStore on their own, without a server. They use a Clock
 * whose time the test sets directly. Its ConsoleClock captures the Clock by pointer, so the Clock
 * must outlive the object that holds the function.
 */
#include "web/login_throttle.h"
#include "web/session_store.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

struct Clock {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    ConsoleClock Get() {
        return [this] { return now; };
    }
};
}  // namespace

TEST(LoginThrottleTest, EachAddressIsCountedOnItsOwnAndSuccessForgetsIt) {
    Clock clock;
    LoginThrottle throttle(clock.Get());
    for (int i = 0; i < 4; ++i) throttle.Failed("10.0.0.1");
    for (int i = 0; i < 4; ++i) throttle.Failed("10.0.0.2");
    throttle.Succeeded("10.0.0.2");
    throttle.Failed("10.0.0.2");
    EXPECT_EQ(throttle.BlockedSeconds("10.0.0.1"), 0);
    EXPECT_EQ(throttle.BlockedSeconds("10.0.0.2"), 0);
    clock.now += 30s;
    throttle.Failed("10.0.0.1");
    EXPECT_EQ(throttle.BlockedSeconds("10.0.0.1"), 60);
    EXPECT_EQ(throttle.BlockedSeconds("10.0.0.2"), 0);
    // 59.5 seconds into the block, 0.5 seconds remain, and that is reported as 1.
    clock.now += 59500ms;
    EXPECT_EQ(throttle.BlockedSeconds("10.0.0.1"), 1);  // rounded up: never "try in 0 seconds"
    clock.now += 500ms;
    EXPECT_EQ(throttle.BlockedSeconds("10.0.0.1"), 0);
    // After the block the address starts afresh.
    throttle.Failed("10.0.0.1");
    EXPECT_EQ(throttle.BlockedSeconds("10.0.0.1"), 0);
}

TEST(SessionStoreTest, SessionsAreIndependentAndEndWhenIdleOrClosed) {
    Clock clock;
    SessionStore store(clock.Get());
    const auto a = store.Open();
    const auto b = store.Open();
    ASSERT_TRUE(a && b);
    // Touch gives the session's CSRF token for a live id and a value that tests false for anything
    // else.
    EXPECT_EQ(store.Touch(a->id), a->csrfToken);
    EXPECT_EQ(store.Touch(b->id), b->csrfToken);
    EXPECT_FALSE(store.Touch(a->csrfToken));  // the CSRF token is no session id
    EXPECT_FALSE(store.Touch(QByteArray()));
    store.Close(a->id);
    EXPECT_FALSE(store.Touch(a->id));
    // b was last touched at the clock's start, so moving it by exactly kIdleLimit ends the
    // session. With one session closed and one idle, Count is 0.
    clock.now += SessionStore::kIdleLimit;
    EXPECT_FALSE(store.Touch(b->id));
    EXPECT_EQ(store.Count(), 0);
}
