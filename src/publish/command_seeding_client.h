#pragma once

#include "publish/seeding_client_interface.h"

// Today's hand-off behind the SeedingClient interface: the program of [SeedingClient] Program and
// Arguments started detached on the release (StartSeedingClient). A started program says nothing
// back, so Confirm can never tell.
class CommandSeedingClient final : public SeedingClient {
public:
    // kAdded when the program started, kUnreachable when it is missing or would not start.
    AddResult Add(const QString& torrentPath, const QString& contentPath,
                  std::stop_token stop) override;
    // Always kUnsupported.
    ConfirmResult Confirm(const QByteArray& infoHashV1Hex, std::stop_token stop) override;
};
