#include "pipeline/start_monitoring.h"

#include "app/run_settings.h"
#include "support/log_writer.h"

// Placeholder until the folder watchers land: says that monitoring was asked for.
void StartMonitoring() { LogLine(QStringLiteral("StartMonitoring")); }

int LastFolderBoardId() { return 0; }

void StopMonitoring() { g_stopWatching = 1; }
