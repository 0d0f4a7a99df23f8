#pragma once

#include "web/api_call.h"

// The publishing sites of the global settings. Passwords go in only: an answer says whether a
// site has one, never what it is, and no log line names one. Each change is stored protected,
// as the global settings dialog stores it, and tells the program.
// GET    /api/v1/settings/sites
// POST   /api/v1/settings/sites            {"domain", "account", "password"?, "siteType",
// "boardId"?} PUT    /api/v1/settings/sites?domain=D   {"account"?, "password"?, "siteType"?,
// "boardId"?} DELETE /api/v1/settings/sites?domain=D
ConsoleResponse GetSites(const ApiCall& call);
ConsoleResponse AddSite(const ApiCall& call);
ConsoleResponse ChangeSite(const ApiCall& call);
ConsoleResponse DeleteSite(const ApiCall& call);
