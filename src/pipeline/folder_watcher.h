#pragma once

#include "config/monitored_folder.h"
#include "config/options.h"
#include "config/run_config.h"
#include "pipeline/write_close_log.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

// What a watcher needs besides its folder: the settings it started with, the option switches, and
// where an accepted item goes.
struct WatchContext {
    RunConfigPtr config = std::make_shared<const RunConfig>();
    const Options* options = nullptr;
    std::function<void(const MonitoredFolder& item)> accept;
    WriteCloseLog* closes = nullptr;  // where the writers' closes are recorded (may be null)
    // Told when a watched folder can be watched (true) or is gone (false); may be empty.
    std::function<void(const QString& folder, bool watched)> presence;
};

// Whether a name ends with one of the trigger file types (ignoring case); a name no longer than
// the type does not match it. Blanks around a type are not part of it; an empty type is none.
bool IsTriggerType(const QStringList& triggerTypes, const QString& name);
// Whether a name is pure-ftpd's temporary name of an upload in progress (".pureftpd-upload.*").
bool IsPureFtpdTemporaryName(const QString& name);

// Whether the list names any trigger type at all; without one nothing ever triggers.
bool AnyTriggerType(const QStringList& triggerTypes);

// Whether a change is to be left alone: it lies in a release folder that carries the promotion
// tag's marker "[tag]", or it contains one of the folder's filter pieces (logged). Blanks around a
// piece are not part of it; an empty piece filters nothing.
bool IsIgnoredName(const MonitoredFolder& record, const QString& promoTag, const QString& name);

// Recognises an FTP server's completion marker ("...ServUPlus.<base>]-[...100%...") beside an
// archive <base> + one of the known first-volume suffixes. When found, `name` becomes that
// archive's name followed by ".uploading" (as if its temporary name had just gone) and the result
// is true.
bool ServUCompletedName(const QString& folder, QString& name);

// One change of a watched folder: the filters, the trigger types and the FTP-assisted rules; an
// accepted change hands a copy of `record` carrying the item's name to context.accept. `oldName`
// is the watcher's remembered old name of the latest rename.
void HandleFolderChange(const WatchContext& context, MonitoredFolder& record, QString& oldName,
                        int action, const QString& name);

// The thread procedure of one monitored folder: waits for changes until a stop is requested. A
// folder that cannot be opened (or that disappears) is logged and looked for again every
// `retry` until it can be watched.
void WatchFolder(const WatchContext& context, MonitoredFolder record, std::stop_token stop,
                 std::chrono::milliseconds retry = std::chrono::seconds(10));
