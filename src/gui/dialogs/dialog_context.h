#pragma once

#include "config/current_config.h"
#include "config/options.h"
#include "config/site_record.h"

#include <QString>

#include <functional>

// What the configuration dialogs work with besides the database: the option switches, the
// settings now in force, and the program's hands for what a dialog starts.
struct DialogContext {
    Options& options;
    CurrentConfig& config;
    // Publishes one PostLog record now (content path, torrent path, board id, site); the result
    // of the attempt, or -2 when the record was published meanwhile or is being published.
    std::function<int(const QString& contentPath, const QString& torrentPath, int boardId,
                      const SiteRecord& site)>
        publish;
    // A dialog stored changed settings: the program builds a new settings snapshot from them.
    std::function<void()> settingsChanged;
};
