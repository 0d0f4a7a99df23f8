#pragma once

#include "web/console_host.h"
#include "web/console_exchange.h"

#include <mutex>

// What an endpoint works with: the request, the running program, and the lock that makes each
// settings change (read, change, write back) whole against the console's other changes.
struct ApiCall {
    const ConsoleRequest& request;
    ConsoleHost& host;
    std::mutex& settingsLock;
};
