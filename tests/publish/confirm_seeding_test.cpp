/*
 * Drives ConfirmUntilSeeding with a scripted SeedingClient whose Confirm answers follow a fixed
 * list. The tests check which statuses are retried and which end the polling at once. They also
 * check how the time limit turns a pending answer into a time-out that keeps the last message, and
 * that a stop request cuts a long wait short.
 */
#include "publish/confirm_seeding.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Status = ConfirmResult::Status;

// Answers Confirm with the scripted statuses in turn, the last one for ever after.
class ScriptedClient final : public SeedingClient {
public:
    explicit ScriptedClient(std::vector<Status> answers) : answers_(std::move(answers)) {}
    AddResult Add(const QString&, const QString&, std::stop_token) override { return {}; }
    ConfirmResult Confirm(const QByteArray& hash, std::stop_token) override {
        EXPECT_EQ(hash, "00ff");
        ConfirmResult result;
        // Once the script runs out, the index is clamped to the last entry, so the final status
        // repeats. With three answers, the fourth and later asks all get answers[2]. Every script
        // therefore holds at least one answer.
        result.status = answers_[std::min(asks_, answers_.size() - 1)];
        // Numbers the answers from 1 by incrementing asks_ after the status is picked, so the
        // latest message is "answer N" with N equal to asks_.
        result.message = QStringLiteral("answer %1").arg(++asks_);
        return result;
    }
    // Public so the tests can compare how many times Confirm was called.
    std::size_t asks_ = 0;

private:
    std::vector<Status> answers_;
};

TEST(ConfirmUntilSeedingTest, AsksUntilAnAnswerEndsIt) {
    struct Case {
        const char* name;
        std::vector<Status> answers;
        std::chrono::milliseconds confirmTime;
        Status expected;
        std::size_t asks;
    };
    // Not-found, not-yet, unreachable and protocol errors are asked again until a confirmed
    // answer. Access denied and unsupported end the loop on the first ask. With zero time the loop
    // still asks once, then reports a time-out rather than the not-yet answer.
    const Case cases[] = {
        {"seeding on the third ask",
         {Status::kNotFound, Status::kNotYet, Status::kConfirmed},
         10s,
         Status::kConfirmed,
         3},
        {"client down a while",
         {Status::kUnreachable, Status::kProtocolError, Status::kConfirmed},
         10s,
         Status::kConfirmed,
         3},
        {"refused login ends it", {Status::kAccessDenied}, 10s, Status::kAccessDenied, 1},
        {"command client cannot be asked", {Status::kUnsupported}, 10s, Status::kUnsupported, 1},
        {"no time asks once", {Status::kNotYet}, 0ms, Status::kTimedOut, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClient client(c.answers);
        // The 1ms interval keeps the retried cases quick, and the empty stop token is never
        // stopped.
        const ConfirmResult result = ConfirmUntilSeeding(client, "00ff", c.confirmTime, 1ms, {});
        EXPECT_EQ(result.status, c.expected);
        EXPECT_EQ(client.asks_, c.asks);
    }
}

TEST(ConfirmUntilSeedingTest, TimesOutWithTheLastAnswer) {
    ScriptedClient client({Status::kNotYet});
    const auto start = std::chrono::steady_clock::now();
    const ConfirmResult result = ConfirmUntilSeeding(client, "00ff", 300ms, 50ms, {});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, Status::kTimedOut);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 2s);
    // A 300ms limit with 50ms between asks leaves room for at least four asks. The 2s bound only
    // catches a wait far past the limit.
    EXPECT_GE(client.asks_, 4u);
    // The time-out result keeps the final answer's message, "answer N" for N equal to asks_, and
    // adds its own not-seeding text.
    EXPECT_TRUE(result.message.contains(QStringLiteral("answer %1").arg(client.asks_)))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains("not seeding yet")) << result.message.toStdString();
}

TEST(ConfirmUntilSeedingTest, StopEndsTheWaitAtOnce) {
    ScriptedClient client({Status::kNotYet});
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    // With a ten-minute limit and a one-minute interval, only a stop that wakes the wait between
    // asks can return within 2s of the 100ms stopper.
    const ConfirmResult result = ConfirmUntilSeeding(client, "00ff", 600s, 60s, stop.get_token());
    EXPECT_EQ(result.status, Status::kStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
