#pragma once

#include "web/api_call.h"

// GET /api/v1/magnet-log?lines=N      the last N lines of magnet.log (default 200)
// GET /api/v1/magnet-log?since=OFFSET the lines written after an earlier answer's "next"
ConsoleResponse GetMagnetLog(const ApiCall& call);
