#pragma once

#include "config/post_settings.h"
#include "config/site_record.h"
#include "publish/site_registry.h"

#include <QString>

#include <stop_token>

// What every attempt of a run shares: the per-site state, the latest prepared post fields (for
// attempts without fields of their own) and the stop token that ends an attempt early.
struct PostContext {
    SiteRegistry& sites;
    LatestPostSettings& latestPostSettings;
    std::stop_token stop;
};

// Sites are reached over plain HTTP; the site record has no place for a port.
inline constexpr int kHttpPort = 80;

// Publishes one release on one site: waits for the site's lock, reads the .torrent's name, size
// and magnet link, opens a session of its own, probes the site's charset (once per domain and
// run) and logs in, then posts by the site's type. `title` is already shaped for the type;
// postSettings are the release's own post fields (nullptr: the latest prepared record). Returns 1
// posted, 0 not posted, -1 (type 4) sent but not confirmed. Every path releases the lock.
int PostToSite(const PostContext& context, const SiteRecord& site, const QString& title,
               int boardId, const QString& torrentPath, const PostSettings* postSettings = nullptr,
               int port = kHttpPort);

// A domain as host and path prefix: "host" gives ("host", ""), "host/seg" gives ("host", "/seg"),
// "host/" gives ("host", "").
void SplitSiteDomain(const QString& domain, QString& host, QString& prefix);
