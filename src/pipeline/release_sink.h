#pragma once

#include "config/post_settings.h"
#include "config/site_record.h"

#include <QString>

#include <stop_token>

// Where a written release goes, site by site. The pipeline does not know how a release is posted
// or recorded: the program installs the sink that does it (tests install their own).
class ReleaseSink {
public:
    virtual ~ReleaseSink() = default;
    // Records the release on the site as not yet published ("0"); called for every site before
    // the first attempt, so that a site an interrupted run did not reach is left to the retries.
    virtual void SaveUnpublished(const QString& torrentPath, const QString& contentPath,
                                 int boardId, const SiteRecord& site) = 0;
    // Posts the release on the site with its own post fields and records the result; returns 1,
    // 0 or -1 (sent, not confirmed). A stop request ends the attempt early (result 0).
    virtual int Publish(const QString& contentPath, const QString& torrentPath, int boardId,
                        const SiteRecord& site, const PostSettings& fields,
                        std::stop_token stop) = 0;
};
