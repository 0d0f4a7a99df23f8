#pragma once

#include "pipeline/build_torrent_and_publish.h"

// Connects torrent building to publishing: a written release is posted on a site (with its own
// post fields) or recorded there as unpublished.
class ReleasePublisher : public SitePublisher {
public:
    int Publish(const QString& contentPath, const QString& torrentPath, int boardId,
                const SiteRecord& site, const PostSettings& fields) override;
    void SaveUnpublished(const QString& torrentPath, const QString& contentPath, int boardId,
                         const SiteRecord& site) override;
};
