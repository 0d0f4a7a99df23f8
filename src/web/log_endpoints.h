#pragma once

#include "web/api_call.h"

// The publication log (table PostLog), as the log dialog shows and works it.
// GET  /api/v1/log?published=&site=&text=&sort=&order=&limit=&offset=
ConsoleResponse GetLog(const ApiCall& call);
// POST /api/v1/log/publish {"rows": [{"contentPath": ..., "site": ...}, ...]}
ConsoleResponse PublishLogRows(const ApiCall& call);
// POST /api/v1/log/delete  {"rows": [...]}
ConsoleResponse DeleteLogRows(const ApiCall& call);

// Most rows one page or one request may name.
inline constexpr int kMostLogRows = 1000;
