#pragma once

#include <QString>

#include <functional>

// The help menu's version check: downloads the maker's change log over HTTP and compares the
// newest version listed in it with the program's own.

struct VersionCheckTimeouts {
    int connectMs = 10000;
    int totalMs = 30000;  // the window waits for the check, so it never waits longer than this
};

enum class VersionCheckResult { Failed, UpToDate, NewVersion };

struct VersionCheck {
    VersionCheckResult result = VersionCheckResult::Failed;
    QString entryText;        // the newest version's line and everything after it
    QString downloadAddress;  // "http://" + host + "/kelvox.zip"
};

// The UpdateHost and ContactPage settings of tesspar.ini; no defaults.
QString UpdateHostSetting();
QString ContactPageSetting();

QString DownloadAddress(const QString& host);

// A version text with every "." removed, read as a leading decimal integer: 2010.11.03.21 gives
// 2010110321.
int VersionNumber(const QString& versionText);

// The last version line of a change log (a line, not the first, whose version number is above
// 2000); 0 and an empty entry when there is none.
int NewestVersion(const QString& logText, QString& entryText);

// GET http://host/BT发布软件更新日志.txt; 1 with the body read as UTF-16LE, marks removed and
// trimmed, or 0 on any failure (bad host, network, status other than 200, a body beyond 16 MiB).
int FetchChangeLog(const QString& host, QString& logText, const VersionCheckTimeouts& timeouts);

VersionCheck CheckLatestVersion(const QString& host, const QString& ownVersion,
                                const VersionCheckTimeouts& timeouts = {});

// Tells the operator: a failure or "up to date" as message boxes; a newer version as a question
// (askDownload gets the entry text and the caption, true means OK), opening the download address
// on OK.
void ReportVersionCheck(const VersionCheck& check,
                        const std::function<bool(const QString&, const QString&)>& askDownload,
                        const std::function<void(const QString&)>& openUrl);
