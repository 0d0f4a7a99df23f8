#pragma once

// The publishing settings of tesspar.ini in the program folder. A missing or unusable value takes
// its default; the file is read at each use, so an edit takes effect with the next attempt.

#include "publish/http_exchange.h"

#include <QString>

// ConnectTimeout (seconds, default 30), StallTimeout (seconds without a byte either way,
// default 60) and RequestDeadline (seconds one exchange may take in all, default 600).
HttpTimeouts ReadHttpTimeouts();

// SitePort (default 80): the port every site is reached on. The site record has no place for a
// port, so sites behind another port (a proxy in front of them, a test server) are named here.
int ReadSitePort();

// [SeedingClient] Program and Arguments: the client started on each published release.
// Arguments is split like a command line; %1 is then the content path, %2 the torrent and %3
// the folder holding the content.
struct SeedingClientSetting {
    QString program;
    QString arguments;
};
inline const QString kDefaultSeedingProgram = QStringLiteral("C:\\Program Files\\uTorrent\\uTorrent.exe");
inline const QString kDefaultSeedingArguments = QStringLiteral("/directory \"%1\" \"%2\"");
SeedingClientSetting ReadSeedingClient();
