#pragma once

// The frame of the whole-program tests that drop uploads into a watched folder: the folder, the
// copy-to folder, sites that count their posts, a count of the torrents written, and the checks
// that every release ended with one torrent and one post per site.

#include "counting_sites.h"
#include "program_test.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// The .torrent files written into one folder (not below it) by name, from the moment this object
// is made: a write is the name appearing, whether the file is linked in whole or renamed over an
// older one, so a torrent written twice counts twice whatever it holds.
class TorrentWrites {
public:
    using Clock = std::chrono::steady_clock;

    explicit TorrentWrites(const QString& folder);
    ~TorrentWrites();
    TorrentWrites(const TorrentWrites&) = delete;
    TorrentWrites& operator=(const TorrentWrites&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    // Takes in what happened since the last call; the folder's events are queued by the kernel
    // meanwhile (a few thousand torrents fit).
    void Poll();
    QHash<QString, int> Counts();
    int Total();
    // When a name was first seen written (as the test noticed it).
    Clock::time_point FirstWrite(const QString& name);

private:
    int fd_ = -1;
    QHash<QString, int> counts_;
    QHash<QString, Clock::time_point> first_;
};

// Whether the process `pid` has an inotify watch on `folder` (the folder's inode in the
// watches its /proc/PID/fdinfo lists).
bool WatchesFolder(qint64 pid, const QString& folder);

// Handles events for `ms` milliseconds.
void Pause(int ms);
// WaitUntil that looks every `everyMs` only, so that a check that reads files or the database
// does not take a core from the program.
bool Await(const std::function<bool()>& done, int timeoutMs, int everyMs = 20);

class UploadTest : public ProgramTest {
protected:
    void TearDown() override {
        sites.ReleaseHeld();  // a held post would keep the server from stopping
        ProgramTest::TearDown();
    }

    QString Watched() const { return box.File(QStringLiteral("up")); }
    QString CopyTo() const { return box.File(QStringLiteral("copy")); }
    // A monitored folder row for Watched(): copy-to CopyTo(), no filter, board 0.
    QStringList FolderRow(int copyMode) const;
    // What most upload tests watch: the sites (SiteRecord names), ".bin" as the trigger type and
    // Watched() with copy mode `copyMode`.
    ProgramSetup WatchingSetup(const QStringList& siteNames, int copyMode = 1) const {
        ProgramSetup setup;
        setup.sites = siteNames;
        setup.triggerTypes = QStringLiteral(".bin");
        setup.monitoredFolders = {FolderRow(copyMode)};
        return setup;
    }
    // Prepares the program folder with the sites (SiteRecord names) answered by `sites`, the
    // watched folder and `settings` besides SitePort; starts counting the torrents.
    bool PrepareWatching(ProgramSetup setup, const QStringList& settings);
    // Starts the program and waits until it is ready and watches Watched().
    bool StartWatching(const QStringList& wrapper = {});

    // The file written outside the folder, then renamed into it as an upload that has just
    // ended; its path in the folder.
    QString Drop(const QString& name, const QByteArray& bytes);

    // SIGTERM within `limitMs`: false (with the reason) when the program took longer or did not
    // end with status 0. `midWork`: posts may be in flight, so the stop window of the sites is
    // opened first (and closed at the next start).
    ::testing::AssertionResult TerminatesCleanly(int limitMs, qint64* tookMs = nullptr,
                                                 bool midWork = false);
    // SIGKILL, with the stop window opened first.
    void KillNow();
    // Starts again (closing the open stop window) and waits until the program watches.
    bool Restart();

    // Every release has its PostLog row at "1" on every site, its torrent and no queue row.
    bool AllPublished(const QStringList& contentPaths, const QStringList& siteNames);
    // The checks at the end of a test: each torrent name written exactly once and no other
    // torrent; each title posted exactly once per site (a post answered inside a stop window may
    // have been cut short and made again: at most one such per release and site is accepted and
    // counted in `repeatedAfterStops`); one PostLog row per release and site, at "1"; an empty
    // work queue.
    void ExpectOneTorrentAndOnePostEach(const QStringList& torrentNames, const QStringList& titles,
                                        const QStringList& contentPaths,
                                        const QStringList& siteNames,
                                        int* repeatedAfterStops = nullptr);

    CountingSites sites;
    std::unique_ptr<TorrentWrites> torrents;
};

// A random generator's seed, printed so that a failing run can be repeated: TESSPAR_TEST_SEED
// when set, else the clock.
unsigned TestSeed();
