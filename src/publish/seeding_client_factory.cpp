/*
 * Picks the seeding client implementation that a configuration from ReadSeedingClientConfig names.
 */
#include "publish/seeding_client_factory.h"

#include "publish/command_seeding_client.h"
#include "publish/qbittorrent_client.h"
#include "publish/transmission_rpc_client.h"

std::unique_ptr<SeedingClient> MakeSeedingClient(const SeedingClientConfig& config,
                                                 const WebTimeouts& timeouts) {
    // An unusable configuration gives nullptr before its kind is even looked at.
    if (config.status != 1) return nullptr;
    switch (config.kind) {
        case SeedingClientKind::kTransmission:
            return std::make_unique<TransmissionRpcClient>(config, timeouts);
        case SeedingClientKind::kQbittorrent:
            return std::make_unique<QbittorrentClient>(config, timeouts);
        case SeedingClientKind::kCommand:
            break;
    }
    // kCommand, and any value the switch does not list, fall through to the command client, which
    // is built without the configuration.
    return std::make_unique<CommandSeedingClient>();
}
