#pragma once

#include "web/api_call.h"

// The operator's settings other than the sites, each checked by the rules of its dialog
// (config/settings_validation.h) before anything is written; after a change the program is told.
// GET|PUT  /api/v1/settings/global    folders, trackers, DHT nodes, trigger types
// GET|PUT  /api/v1/settings/folders   monitored folders (PUT adds or replaces by folder)
// DELETE   /api/v1/settings/folders?folder=F
// GET|PUT  /api/v1/settings/features  feature strings (PUT adds or replaces by feature)
// DELETE   /api/v1/settings/features?feature=F
// GET|PUT  /api/v1/settings/options   the option switches, the interval and the promotion tag
ConsoleResponse GetGlobalSettings(const ApiCall& call);
ConsoleResponse PutGlobalSettings(const ApiCall& call);
ConsoleResponse GetMonitoredFolders(const ApiCall& call);
ConsoleResponse PutMonitoredFolder(const ApiCall& call);
ConsoleResponse DeleteMonitoredFolder(const ApiCall& call);
ConsoleResponse GetFeatureStrings(const ApiCall& call);
ConsoleResponse PutFeatureString(const ApiCall& call);
ConsoleResponse DeleteFeatureString(const ApiCall& call);
ConsoleResponse GetOptions(const ApiCall& call);
ConsoleResponse PutOptions(const ApiCall& call);
