/*
 * Helpers for the upload tests. TorrentWrites counts, through a non-blocking inotify watch, how
 * often each .torrent name appears in the torrent folder. WatchesFolder reads /proc to tell
 * whether a process watches a folder, and Pause and Await wait while Qt events keep running.
 * UploadTest chains these: PrepareWatching writes the database and settings, points the server at
 * the counting sites and starts the torrent watch, and must precede StartWatching. Drop,
 * TerminatesCleanly, KillNow and Restart drive the program, and AllPublished and
 * ExpectOneTorrentAndOnePostEach check the queue, the log, the torrent counts and the post
 * tallies.
 */
#include "upload_test.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

// IN_NONBLOCK lets Poll's read return when no events wait. IN_CREATE plus IN_MOVED_TO catches both
// a file created in place and one renamed in. Any failure leaves fd_ at -1, and Poll then does
// nothing.
TorrentWrites::TorrentWrites(const QString& folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    if (::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TorrentWrites::~TorrentWrites() {
    if (fd_ >= 0) ::close(fd_);
}

void TorrentWrites::Poll() {
    if (fd_ < 0) return;
    // The buffer is aligned so that casting its bytes to inotify_event is valid.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // Reads until the queue is empty; with IN_NONBLOCK, read returns -1 instead of blocking.
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is a header followed by `len` name bytes, so the next record starts
            // after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // On a kernel queue overflow, the pseudo-name "(events lost)" is recorded;
            // ExpectOneTorrentAndOnePostEach then reports it as an unexpected torrent, and Total
            // includes it.
            if (event->mask & IN_Q_OVERFLOW) {
                counts_.insert(QStringLiteral("(events lost)"), 1);
                continue;
            }
            if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
            const QString name = QFile::decodeName(event->name);
            // QSaveFile's temporary names do not end in ".torrent"; the final name does.
            if (!name.endsWith(QStringLiteral(".torrent"))) continue;
            // Only the first event's time is kept; later writes of the same name just raise its
            // count.
            if (!first_.contains(name)) first_.insert(name, Clock::now());
            ++counts_[name];
        }
    }
}

QHash<QString, int> TorrentWrites::Counts() {
    Poll();
    return counts_;
}

int TorrentWrites::Total() {
    Poll();
    int total = 0;
    for (const int count : std::as_const(counts_)) total += count;
    return total;
}

TorrentWrites::Clock::time_point TorrentWrites::FirstWrite(const QString& name) {
    Poll();
    // A name never seen gives time_point::max(), which orders after any real time.
    return first_.value(name, Clock::time_point::max());
}

bool WatchesFolder(qint64 pid, const QString& folder) {
    struct stat status;
    if (pid <= 0 || ::stat(QFile::encodeName(folder).constData(), &status) != 0) return false;
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
    // The trailing space prevents prefix matches: "ino:1a " does not match a line holding "ino:1ab
    // ".
    const QByteArray inode = "ino:" + QByteArray::number(qulonglong(status.st_ino), 16) + ' ';
    for (const QString& fd : QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fdFolder + QLatin1Char('/') + fd).constData(),
                                          target, sizeof target - 1);
        // Only inotify descriptors are examined; a link longer than the buffer is cut short and
        // does not match.
        if (length <= 0 || QByteArray(target, length) != "anon_inode:inotify") continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly)) continue;
        // In fdinfo, each watch is a line beginning "inotify " that carries the watched inode in
        // hex.
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("inotify ") && line.contains(inode)) return true;
    }
    return false;
}

void Pause(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// `done` is checked before the timeout, so a condition that is already true succeeds even with a
// timeout of 0. Between checks, events are processed and the thread sleeps everyMs. The function
// returns false only once more than timeoutMs has passed.
bool Await(const std::function<bool()>& done, int timeoutMs, int everyMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, everyMs);
        QThread::msleep(everyMs);
    }
    return true;
}

unsigned TestSeed() {
    bool ok = false;
    const unsigned given = qEnvironmentVariable("TESSPAR_TEST_SEED").toUInt(&ok);
    // A value that does not parse as unsigned falls back to the current milliseconds, truncated.
    // The seed is printed and recorded so that a run can be repeated with the same value.
    const unsigned seed = ok ? given : static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch());
    std::cout << "TESSPAR_TEST_SEED=" << seed << std::endl;
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

QStringList UploadTest::FolderRow(int copyMode) const {
    // The five fields in kSeedDirInfColumns order are: watched folder, copy-to folder, empty
    // filter, board "0", and the copy mode.
    return {Watched(), CopyTo(), QString(), QStringLiteral("0"), QString::number(copyMode)};
}

bool UploadTest::PrepareWatching(ProgramSetup setup, const QStringList& settings) {
    QDir().mkpath(Watched());
    QDir().mkpath(CopyTo());
    QStringList records;
    // Site names become full records; for example, "slow" becomes SiteRecord("slow").
    for (const QString& site : std::as_const(setup.sites)) records.append(SiteRecord(site));
    setup.sites = records;
    if (!home.Prepare(setup)) return false;
    // SitePort comes first, followed by the caller's own settings lines.
    home.WriteSettings(QStringList{QStringLiteral("SitePort=%1").arg(server.Port())} + settings);
    server.SetHandler(sites.Handler());
    torrents = std::make_unique<TorrentWrites>(home.TorrentFolder());
    // Returns false when the database cannot be prepared or the torrent-folder watch could not be
    // set.
    return torrents->IsValid();
}

bool UploadTest::StartWatching(const QStringList& wrapper) {
    program.Start(wrapper);
    if (!program.WaitUntilReady()) return false;
    // The watch is set on the watcher's own thread, after the program has begun to answer.
    return Await([&] { return WatchesFolder(program.Pid(), Watched()) || !program.IsRunning(); },
                     30000) &&
           program.IsRunning();
}

QString UploadTest::Drop(const QString& name, const QByteArray& bytes) {
    const QString staged = box.Write(QStringLiteral("staging/") + name, bytes);
    const QString target = Watched() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The file is written in staging and renamed in, so it appears in the watched folder in one
    // step, never half written. A failed rename is recorded, but the target path is still
    // returned.
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        ADD_FAILURE() << "cannot move " << staged.toStdString() << " into the watched folder";
    return target;
}

::testing::AssertionResult UploadTest::TerminatesCleanly(int limitMs, qint64* tookMs, bool midWork) {
    // Opens the counting sites' stop window before SIGTERM, so a post the stop cuts short is
    // tallied as inside.
    if (midWork) sites.BeginStopWindow();
    QElapsedTimer elapsed;
    elapsed.start();
    // A longer allowance than the limit, so that a slow exit is measured rather than cut off.
    const int status = program.Terminate(limitMs + 20000);
    const qint64 took = elapsed.elapsed();
    if (tookMs) *tookMs = took;
    // A nonzero status fails first. Otherwise, for example, a limit of 10000 ms with an exit after
    // 12000 ms fails even though the status is 0.
    if (status != 0)
        return ::testing::AssertionFailure() << "exit status " << status << " after " << took << " ms";
    if (took > limitMs)
        return ::testing::AssertionFailure() << "SIGTERM took " << took << " ms, more than " << limitMs;
    return ::testing::AssertionSuccess() << took << " ms";
}

void UploadTest::KillNow() {
    // The window stays open until Restart's EndStopWindow, so posts made around the kill and
    // restart are tallied as inside.
    sites.BeginStopWindow();
    program.Kill();
}

bool UploadTest::Restart() {
    sites.EndStopWindow();
    return StartWatching();
}

bool UploadTest::AllPublished(const QStringList& contentPaths, const QStringList& siteNames) {
    torrents->Poll();
    // Any row left in the work queue means work is unfinished. Pairs are then keyed as content
    // path, '\n', site domain, and each must read "1".
    if (!home.WorkQueue().isEmpty()) return false;
    QHash<QString, QString> state;
    for (const PostLogRow& row : home.PostLog()) state.insert(row.contentPath + QLatin1Char('\n') + row.site, row.published);
    for (const QString& content : contentPaths)
        for (const QString& site : siteNames)
            if (state.value(content + QLatin1Char('\n') + SiteDomain(site)) != QStringLiteral("1")) return false;
    return true;
}

void UploadTest::ExpectOneTorrentAndOnePostEach(const QStringList& torrentNames,
                                                const QStringList& titles,
                                                const QStringList& contentPaths,
                                                const QStringList& siteNames,
                                                int* repeatedAfterStops) {
    // Besides each expected name being written exactly once and no others, the folder must hold
    // exactly that many .torrent files.
    const QHash<QString, int> written = torrents->Counts();
    int wrongTorrents = 0;
    for (const QString& name : torrentNames) {
        if (written.value(name) == 1) continue;
        // Only the first five failures of each kind are printed; the full count is still compared
        // below.
        if (++wrongTorrents <= 5)
            ADD_FAILURE() << name.toStdString() << " written " << written.value(name) << " times";
    }
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        if (!torrentNames.contains(it.key()))
            ADD_FAILURE() << "unexpected torrent " << it.key().toStdString();
    EXPECT_EQ(wrongTorrents, 0);
    EXPECT_EQ(QDir(home.TorrentFolder()).entryList({QStringLiteral("*.torrent")}, QDir::Files).size(),
              torrentNames.size());

    const auto tallies = sites.Tallies();
    int repeated = 0;
    int wrongPosts = 0;
    for (const QString& site : siteNames) {
        for (const QString& title : titles) {
            const CountingSites::Tally tally = tallies.value(site).value(title);
            // Outside the stop windows a second post is a double post; inside one, only an
            // exchange the stop cut short may be made again.
            const bool one = tally.outside <= 1 && tally.inside <= 1 && tally.outside + tally.inside >= 1;
            if (!one && ++wrongPosts <= 5)
                ADD_FAILURE() << title.toStdString() << " on " << site.toStdString() << ": "
                              << tally.outside << " posts outside the stops, " << tally.inside
                              << " inside (" << sites.Describe(site, title).toStdString() << ")";
            // Pairs posted more than once in total are counted and handed back through
            // `repeatedAfterStops`.
            repeated += tally.outside + tally.inside > 1 ? 1 : 0;
        }
        for (auto it = tallies.value(site).cbegin(); it != tallies.value(site).cend(); ++it)
            if (!titles.contains(it.key()))
                ADD_FAILURE() << "unexpected post " << it.key().toStdString() << " on " << site.toStdString();
    }
    EXPECT_EQ(wrongPosts, 0);
    if (repeatedAfterStops) *repeatedAfterStops = repeated;

    QHash<QString, int> rows;
    for (const PostLogRow& row : home.PostLog()) {
        ++rows[row.contentPath + QLatin1Char('\n') + row.site];
        EXPECT_EQ(row.published, QStringLiteral("1")) << row.contentPath.toStdString() << " " << row.site.toStdString();
    }
    int wrongRows = 0;
    for (const QString& content : contentPaths)
        for (const QString& site : siteNames)
            if (rows.value(content + QLatin1Char('\n') + SiteDomain(site)) != 1 && ++wrongRows <= 5)
                ADD_FAILURE() << content.toStdString() << " on " << site.toStdString() << ": "
                              << rows.value(content + QLatin1Char('\n') + SiteDomain(site)) << " rows";
    // The total must equal contents times sites, which catches rows for pairs that were not asked
    // about.
    EXPECT_EQ(home.PostLog().size(), contentPaths.size() * siteNames.size());
    EXPECT_TRUE(home.WorkQueue().isEmpty());
}
