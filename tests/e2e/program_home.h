#pragma once

// The program folder of one whole-program test: its database prepared before the program starts,
// its settings, its log and its publication log read back while the program runs or after it.

#include "common/sandbox.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the publication log, every column by position.
struct PostLogRow {
    QString torrentPath;
    QString contentPath;
    QString published;
    QString added;  // filled by the database when the row is inserted
    QString boardId;
    QString site;

    bool operator==(const PostLogRow&) const = default;
};

// What the program finds in its database at its start.
struct ProgramSetup {
    QStringList sites;  // site records, "domain:account:password:type:board"
    QString triggerTypes = QStringLiteral(".mkv");
    int autoPublish = 1;
    // Rows of the monitored folders: folder, copy-to path, filter, board id, copy mode.
    QList<QStringList> monitoredFolders;
    // "有FTP辅助校验": the FTP server tells when an upload has ended.
    int ftpCheck = 0;
    // Rows of the publication log from an earlier run (their `added` is left to the database).
    QList<PostLogRow> postLog;

    // Publishing only: the sites and everything else as above.
    static ProgramSetup ForSites(const QStringList& sites) {
        ProgramSetup setup;
        setup.sites = sites;
        return setup;
    }
};

// One row of the work queue: an item accepted and not finished.
struct WorkQueueRow {
    QString itemPath;
    int stage = 0;  // 0 waiting for its upload, 1 placed, 2 torrent made
    int sitesDone = 0;
};

// A type 1 site on the loopback test server, told apart from the others by its path segment:
// the domain "127.0.0.1/<name>" puts every request of the site under "/<name>".
QString SiteDomain(const QString& name);
QString SiteRecord(const QString& name);

class ProgramHome {
public:
    // The program folder is "home" in the sandbox; the single-instance socket and the password key
    // live in folders of the sandbox as well, so nothing of the machine's own user is touched.
    explicit ProgramHome(const Sandbox& box);

    QString Path() const { return home_; }
    QString File(const QString& name) const { return home_ + QLatin1Char('/') + name; }
    QString RuntimeFolder() const { return runtime_; }
    QString ConfigFolder() const { return config_; }
    QString Database() const;
    QString TorrentFolder() const { return File(QStringLiteral("torrents")); }

    // Writes the global settings (folders under the program folder, one loopback tracker, the
    // trigger types and the sites), the options (no wait between publications) and the
    // monitored folders. False after a database error.
    bool Prepare(const ProgramSetup& setup) const;
    // tesspar.ini, "key=value" lines.
    void WriteSettings(const QStringList& lines) const;

    // magnet.log, and whether a line of it holds `piece`.
    QStringList LogLines() const;
    bool Logged(const QString& piece) const;
    int CountLogged(const QString& piece) const;

    // magnet.log and what the program wrote to standard error, for a failing test's report.
    QString Diagnostics() const;

    // Read without writing anything, so it works while the program runs (and holds the database
    // open) and on a database nobody may write. Empty with `error` set when it cannot be read.
    QList<PostLogRow> PostLog(QString* error = nullptr) const;
    std::optional<PostLogRow> PostLogRowOf(const QString& contentPath, const QString& site) const;
    // The work queue, read the same way.
    QList<WorkQueueRow> WorkQueue(QString* error = nullptr) const;
    // SQLite's own check of the file: "ok" for a sound database.
    QString IntegrityCheck() const;

private:
    QString home_;
    QString runtime_;
    QString config_;
};
