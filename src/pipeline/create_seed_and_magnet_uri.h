#pragma once

#include "app/run_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

// Builds and writes the .torrent T for the content D, keeps its DownBack copy, then publishes the
// release on every site (or records it as unpublished). Runs on the worker's thread.
void CreateSeedAndMagnetUri(const QString& D, const QStringList& trackers,
                            const QList<DhtNode>& nodes, const QString& T, const QString& NAME,
                            QString& INTRO, int boardId, int privateTorrent);
