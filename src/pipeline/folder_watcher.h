#pragma once

#include "config/monitored_folder.h"

#include <QString>

// Whether a name ends with one of the trigger file types (ignoring case); a name no longer than
// the type does not match it.
bool IsTriggerType(const QString& name);

// Whether a change is to be left alone: it lies in a release folder that carries the promotion
// tag's marker "[tag]", or it contains one of the folder's filter pieces (logged).
bool IsIgnoredName(const MonitoredFolder& record, const QString& name);

// Recognises an FTP server's completion marker ("...ServUPlus.<base>]-[...100%...") beside an
// archive <base> + one of the known first-volume suffixes. When found, `name` becomes that
// archive's name followed by ".uploading" (as if its temporary name had just gone) and the result
// is true.
bool ServUCompletedName(const QString& folder, QString& name);

// One change of a watched folder: the filters, the trigger types and the FTP-assisted rules; an
// accepted change starts a worker with a copy of `record` carrying the item's name. `oldName` is
// the watcher's remembered old name of the latest rename.
void HandleFolderChange(MonitoredFolder& record, QString& oldName, int action, const QString& name);

// The thread procedure of one monitored folder: waits for changes until g_stopWatching is set (or
// the waits are woken for shutdown). A folder that cannot be opened ends it at once, silently.
int WatchFolderThread(MonitoredFolder record);
