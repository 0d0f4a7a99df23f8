#pragma once

#include <QString>
#include <QStringList>

// The client's arguments: the template split into words like a command line, then %1 replaced by
// the content path, %2 by the torrent and %3 by the folder holding the content in each word. Paths are never re-split or re-read, so
// blanks, quotes or "%2" inside them stay part of their one argument.
QStringList SeedingClientArguments(const QString& argumentTemplate, const QString& contentPath,
                                   const QString& torrentPath);

// Starts the configured seeding client (publish_settings.h) on a release, detached and without a
// shell. 1 when it started; 0 with the line "启动ut失败：<program>" when the program is missing or
// does not start.
int StartSeedingClient(const QString& contentPath, const QString& torrentPath);
