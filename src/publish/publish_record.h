#pragma once

#include "config/site_record.h"

#include <QString>

#include <chrono>

struct PostSettings;  // config/post_settings.h

// Posts one release on one site, records the result in PostLog, waits the interval and hands the
// release to the seeding client. Returns the posting result: 1, 0 or -1. postSettings are the
// release's own post fields; nullptr means the process-wide record (later publications).
int PublishRecord(const QString& contentPath, const QString& torrentPath, int boardId,
                  const SiteRecord& site, const PostSettings* postSettings = nullptr);

// Writes the result of one release on one site to PostLog (through the main window).
void SavePublishResult(const QString& torrentPath, const QString& contentPath, int result,
                       int boardId, const SiteRecord& site);

// The post title: the torrent's file name without its last extension, or the release's "name"
// field when that is not empty.
QString PublishTitle(const QString& torrentPath, const PostSettings& postSettings);

// The title as the site's type takes it: type 2 gets the signature "——Quillory" when shorter than
// 10 characters and is cut to 25; type 3 is cut to 50 bytes in the code page, never inside a
// character; other types are unchanged.
QString ShapeTitle(const QString& title, int siteType);

// The waits of publishing and the port the sites are reached on. The program keeps the defaults;
// tests shorten the waits and send the posts to a loopback server. A sitePort of 0 takes the
// SitePort setting of tesspar.ini (default 80) at each publication.
struct PublishTuning {
    std::chrono::milliseconds perIntervalSecond{1000};  // one unit of g_publishInterval
    std::chrono::milliseconds afterPost{300};
    std::chrono::milliseconds unconfirmedWait{60000};  // before seeding a release sent but not confirmed
    int sitePort = 0;
};
void SetPublishTuning(const PublishTuning& tuning);
PublishTuning CurrentPublishTuning();
