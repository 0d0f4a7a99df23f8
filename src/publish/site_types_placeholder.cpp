/*
 * Defines the four posting steps so that each only logs its name with the site's domain and
 * reports 1, posted, without any exchange with the site.
 */
#include "publish/site_attempt.h"
#include "publish/site_types.h"

#include "support/log_writer.h"

// Placeholders: the site-type files replace this file.

int PostToTorrentSite(SiteAttempt& attempt) {
    // The line is the step's name, a space and the domain; nothing is sent.
    LogLine(QStringLiteral("PostToTorrentSite ") + attempt.site.domain);
    return 1;
}

int PostToBtMaster(SiteAttempt& attempt) {
    LogLine(QStringLiteral("PostToBtMaster ") + attempt.site.domain);
    return 1;
}

int PostToDiscuz(SiteAttempt& attempt) {
    LogLine(QStringLiteral("PostToDiscuz ") + attempt.site.domain);
    return 1;
}

int UploadToTracker(SiteAttempt& attempt) {
    LogLine(QStringLiteral("UploadToTracker ") + attempt.site.domain);
    return 1;
}
