#pragma once

// The posting step of each site type, run by PostToSite after the charset probe and the login,
// with the site's lock held and `path` set to the prefix. Each returns the attempt's result:
// 1 posted, 0 not posted, -1 (type 4 only) the upload was sent but could not be confirmed; a
// failing step writes its own log line. None may use the attempt's connection after an exchange
// that destroyed it.

#include <QString>

struct SiteAttempt;

// Type 1: torrent sites taking a multipart post at "/do.php?op=post" (no file).
int PostToTorrentSite(SiteAttempt& attempt);
// The size that type 1 posts: megabytes in single precision, "%.2fGB" above 1024 MB, else
// "%.2fMB" (exactly 1024 MB stays "1024.00MB").
QString SizeText(qint64 totalSize);
// Type 2: torrent sites of the "BTMASTER" kind taking the .torrent at "/user.php".
int PostToBtMaster(SiteAttempt& attempt);
// Type 3: Discuz forums; the .torrent becomes the attachment of a new thread.
int PostToDiscuz(SiteAttempt& attempt);
// Type 4: tracker sites with "/takeupload.php"; confirmed once the torrent downloads back.
int UploadToTracker(SiteAttempt& attempt);
