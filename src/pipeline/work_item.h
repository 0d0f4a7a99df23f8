#pragma once

#include "config/monitored_folder.h"
#include "config/post_settings.h"
#include "support/paths.h"

#include <QString>

// What a placed release hands to torrent building.
struct ReleasePlan {
    QString releaseDir;    // the content: the file or folder the torrent describes
    QString torrentPath;   // where the .torrent goes
    QString releaseName;
    QString introduction;  // the default post body
};

// How far an item has come; recorded in the work queue so that a restart resumes it there.
enum class WorkStage : int {
    Waiting = 0,      // accepted, not placed yet (waits until its upload is complete)
    Placed = 1,       // the release folder holds it: hash it from where it is
    TorrentMade = 2,  // the .torrent is written and every site has its row: publish the rest
};

// One accepted upload (or path given by hand) on its way to the sites.
struct WorkItem {
    qint64 id = 0;           // its row in the work queue; 0 when it is not recorded
    MonitoredFolder source;  // the folder's record, with the item's name
    WorkStage stage = WorkStage::Waiting;
    ReleasePlan plan;        // from Placed on
    PostSettings fields;     // from TorrentMade on: the release's own post fields
    int sitesDone = 0;       // from TorrentMade on: sites attempted, in the configured order

    // The item's full path as it was accepted: what makes two events the same item. (Placing may
    // make a sub-folder the release, which changes the source's folder, not this.)
    QString Path() const { return accepted.isEmpty() ? JoinPath(source.folder, source.itemName) : accepted; }
    QString accepted;
};
