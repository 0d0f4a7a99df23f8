/*
 * Puts the command-started seeding program behind the SeedingClient interface. Add checks the stop
 * token once, then reports whether StartSeedingClient returned 1. Confirm answers kUnsupported
 * every time.
 */
#include "publish/command_seeding_client.h"

#include "publish/seeding_client.h"

AddResult CommandSeedingClient::Add(const QString& torrentPath, const QString& contentPath,
                                    std::stop_token stop) {
    AddResult result;
    // A stop requested before the start means the program is never launched.
    if (stop.stop_requested()) {
        result.status = AddResult::Status::kStopped;
        result.message = QStringLiteral("stopped");
        return result;
    }
    // Any return value other than 1 counts as not started.
    const bool started = StartSeedingClient(contentPath, torrentPath) == 1;
    result.status = started ? AddResult::Status::kAdded : AddResult::Status::kUnreachable;
    result.message = started ? QStringLiteral("the seeding program was started")
                             : QStringLiteral("the seeding program did not start");
    return result;
}

ConfirmResult CommandSeedingClient::Confirm(const QByteArray&, std::stop_token) {
    ConfirmResult result;
    result.status = ConfirmResult::Status::kUnsupported;
    result.message = QStringLiteral("a seeding program started by command cannot be asked");
    return result;
}
