#pragma once

#include "web/console_exchange.h"

#include <optional>

// The console's pages (HTML, CSS, JavaScript and the icon), built into the program as the Qt
// resources of src/web/pages/web_pages.qrc. They hold no data: every page reads and changes the
// program through /api/v1 only, so they are served to anyone who can reach the console, and the
// page itself sends a visitor without a session to the login page.
//
// The answer for a GET of `path` ("/" is the status page), or nullopt when no page has that path.
// Only the files listed in the resource file can be named: a path that is not already in its
// clean form (".." or "." segments, doubled slashes, a backslash) names none.
std::optional<ConsoleResponse> StaticPage(const QString& path);
