#pragma once

#include "config/monitored_folder.h"

#include <QString>

#include <optional>

// The manual entry: a chosen, dropped or handed-over file or folder becomes an item (copy mode 0,
// the given board id). A relative path is read from the current folder; nothing when the path
// cannot be opened.
std::optional<MonitoredFolder> MakeTorrentFromPath(const QString& path, int boardId);
