#pragma once

#include "app/run_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

struct PostSettings;

// Builds and writes the .torrent T for the content D, keeps its DownBack copy, then publishes the
// release on every site (or records it as unpublished). Runs on the worker's thread.
void CreateSeedAndMagnetUri(const QString& D, const QStringList& trackers,
                            const QList<DhtNode>& nodes, const QString& T, const QString& NAME,
                            QString& INTRO, int boardId, int privateTorrent);

// 1 when the last CreateSeedAndMagnetUri on the calling thread wrote its .torrent, else 0: the
// item may end without one (nothing to describe, unreadable content, T not writable).
int LastCallWroteTorrent();

// How many .torrent files this process has written (headless --once reports whether its path
// gave one).
int WrittenTorrentCount();

// Where a written release goes, site by site. The default posts with PublishRecord (handing over
// the release's own post fields) or records it with SavePublishResult; tests install their own.
class SitePublisher {
public:
    virtual ~SitePublisher() = default;
    virtual int Publish(const QString& contentPath, const QString& torrentPath, int boardId,
                        const _WebInf& site, const PostSettings& fields) = 0;
    virtual void SaveUnpublished(const QString& torrentPath, const QString& contentPath,
                                 int boardId, const _WebInf& site) = 0;
};

// Installs `publisher` for every later release; nullptr restores the default.
void SetSitePublisher(SitePublisher* publisher);
