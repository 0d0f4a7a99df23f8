#pragma once

#include "publish/seeding_client_config.h"
#include "publish/seeding_client_interface.h"
#include "publish/web_request.h"

#include <memory>

// The client `config` names: nullptr when the configuration is not usable (config.status 0),
// so that nothing is handed to a client set up wrongly.
std::unique_ptr<SeedingClient> MakeSeedingClient(const SeedingClientConfig& config,
                                                 const WebTimeouts& timeouts = WebTimeouts());
