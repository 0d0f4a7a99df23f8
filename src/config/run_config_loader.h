#pragma once

#include "config/run_config.h"
#include "data/field_pair.h"

#include <QStringList>

// Builds run configurations from the database. Each piece can be read on its own, so a dialog
// that changed one table can build a new snapshot from the old one and that table.

// Reads every piece: the feature-string table, the global settings (when a row exists) and the
// monitored folders.
RunConfig LoadRunConfig();

// The feature-string table, longest feature strings first (they are the most specific).
void LoadFeatureStrings(RunConfig& config);
// The first Globalset row; false when the table has none (the config is then left as it was).
bool LoadGlobalSettings(RunConfig& config);
// The rows of SeedDirInf; "无" as a filter means none.
void LoadMonitoredFolders(RunConfig& config);

// The pieces of LoadGlobalSettings, in its order.
void ApplyGlobalsetRow(RunConfig& config, const TextRow& row);
// Appends "host:port" items (split at the last colon; no colon: the whole item, port 0).
void AppendDhtNodes(RunConfig& config, const QStringList& items);
// Fills the sites from site records "domain:account:password:type:board"; "http://" and trailing
// "/" are dropped from the domain, records of other than five parts are skipped, protected
// passwords are opened.
void AppendSites(RunConfig& config, const QStringList& records);
