#pragma once

#include "config/run_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

struct PostSettings;

// Builds and writes the .torrent T for the content D, keeps its DownBack copy, then publishes the
// release on every site (or records it as unpublished). Runs on the worker's thread.
void BuildTorrentAndPublish(const QString& D, const QStringList& trackers,
                            const QList<DhtNode>& nodes, const QString& T, const QString& NAME,
                            QString& INTRO, int boardId, int privateTorrent);

// 1 when the last BuildTorrentAndPublish on the calling thread wrote its .torrent, else 0: the
// item may end without one (nothing to describe, unreadable content, T not writable).
int LastCallWroteTorrent();

// How many .torrent files this process has written (headless --once reports whether its path
// gave one).
int WrittenTorrentCount();

// Where a written release goes, site by site. The program installs the publisher that posts and
// records (the pipeline does not know how); tests install their own.
class SitePublisher {
public:
    virtual ~SitePublisher() = default;
    virtual int Publish(const QString& contentPath, const QString& torrentPath, int boardId,
                        const SiteRecord& site, const PostSettings& fields) = 0;
    virtual void SaveUnpublished(const QString& torrentPath, const QString& contentPath,
                                 int boardId, const SiteRecord& site) = 0;
};

// Installs `publisher` for every later release; nullptr removes it.
void SetSitePublisher(SitePublisher* publisher);
