#pragma once

#include "web/api_call.h"

// GET /api/v1/status: the program's facts, the latest releases with each site's result, and the
// free space of the folders releases are written to.
ConsoleResponse GetStatus(const ApiCall& call);
// POST /api/v1/monitoring {"on": true|false}
ConsoleResponse PostMonitoring(const ApiCall& call);

// How many releases the status lists.
inline constexpr int kStatusReleases = 100;
