#pragma once

#include "config/monitored_folder.h"
#include "config/site_record.h"
#include "support/ordered_map.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct DhtNode {
    QByteArray host;  // in the code page
    int port = 0;
};

// Everything a run reads from the database and never changes while using it: the global
// settings, the feature-string table and the monitored folders. Start-up builds one; a change
// made in a dialog or the web console builds a whole new one, and work already under way keeps
// the one it started with, so no reader ever sees half a change.
struct RunConfig {
    bool hasGlobalSettings = false;  // a Globalset row was read
    QString torrentDir;
    QString copyToDir;  // default copy-to folder of folders that name none
    QString promoDir;   // promotional files added to every release
    QStringList trackers;
    QList<DhtNode> dhtNodes;
    QStringList triggerTypes;
    QStringList siteRecords;    // as stored: "domain:account:protected password:type:board"
    OrderedMap<SiteRecord> sites;  // by domain, passwords opened
    OrderedMap<QString> featureIni;  // feature string -> postsetting.ini, longest strings first
    QList<MonitoredFolder> folders;
};

using RunConfigPtr = std::shared_ptr<const RunConfig>;
