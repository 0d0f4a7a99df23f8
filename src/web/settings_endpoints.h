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
WebResponse GetGlobalSettings(const ApiCall& call);
WebResponse PutGlobalSettings(const ApiCall& call);
WebResponse GetMonitoredFolders(const ApiCall& call);
WebResponse PutMonitoredFolder(const ApiCall& call);
WebResponse DeleteMonitoredFolder(const ApiCall& call);
WebResponse GetFeatureStrings(const ApiCall& call);
WebResponse PutFeatureString(const ApiCall& call);
WebResponse DeleteFeatureString(const ApiCall& call);
WebResponse GetOptions(const ApiCall& call);
WebResponse PutOptions(const ApiCall& call);
