/*
 * Polls a seeding client's Confirm until it gives a final answer, the confirm time runs out, or a
 * stop is requested. Between polls it sleeps for the poll interval, cut short to the time left.
 */
#include "publish/confirm_seeding.h"

#include "support/stop_wait.h"

#include <algorithm>

ConfirmResult ConfirmUntilSeeding(SeedingClient& client, const QByteArray& infoHashV1Hex,
                                  std::chrono::milliseconds confirmTime,
                                  std::chrono::milliseconds pollInterval, std::stop_token stop) {
    using Status = ConfirmResult::Status;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + confirmTime;
    // A zero or negative interval becomes 1 ms, so the loop still sleeps between polls.
    const auto interval = std::max(pollInterval, std::chrono::milliseconds(1));
    while (true) {
        ConfirmResult result = client.Confirm(infoHashV1Hex, stop);
        // Final answers are returned as they are; kNotYet, kNotFound, kUnreachable and
        // kProtocolError are asked again.
        switch (result.status) {
            case Status::kConfirmed:
            case Status::kAccessDenied:
            case Status::kUnsupported:
            case Status::kStopped:
            case Status::kTimedOut:
                return result;
            case Status::kNotYet:
            case Status::kNotFound:
            case Status::kUnreachable:
            case Status::kProtocolError:
                break;
        }
        // Rounded up, so a remainder below a millisecond still counts as time left. Example:
        // confirmTime 10 s and interval 3 s give polls near 0, 3, 6 and 9 s, a sleep of about 1 s,
        // one last poll, then kTimedOut.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            // Keeps the last answer's message and status name; confirmTime is shown in seconds, so
            // 1500 ms reads as 1.5.
            result.message = QStringLiteral("not seeding after %1 s; last answer: %2 (%3)")
                                 .arg(confirmTime.count() / 1000.0)
                                 .arg(result.message, ConfirmStatusName(result.status));
            result.status = Status::kTimedOut;
            return result;
        }
        // A false from SleepUnlessStopped ends the loop as kStopped.
        if (!SleepUnlessStopped(stop, std::min(interval, left))) {
            result.status = Status::kStopped;
            result.message = QStringLiteral("stopped");
            return result;
        }
    }
}
