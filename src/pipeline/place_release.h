#pragma once

#include "config/monitored_folder.h"

#include <QString>

// What a placed release hands to torrent building.
struct ReleasePlan {
    QString D;      // the content: the file or folder the torrent describes
    QString T;      // the .torrent path
    QString NAME;   // the release name
    QString INTRO;  // the default post body
};

// Waits until the item is ready, then places it (extract, copy or move by the copy mode, the
// promotion tag and the type), adds the promotional files and works out the names. Returns 1 when
// placed, 0 when the workers were stopped while the item was still waiting or the disk filled
// while the item was placed.
int PlaceRelease(MonitoredFolder& record, ReleasePlan& plan);

// The processing worker: PlaceRelease, then BuildTorrentAndPublish, then one more torrent for
// the main window. Owns its record; returns 0.
int ProcessUpload(MonitoredFolder record);
