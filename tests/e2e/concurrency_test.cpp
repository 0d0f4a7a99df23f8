// A burst of uploads and the exit command: 300 finished uploads are moved into a watched folder
// at once and the program is stopped with SIGTERM at random moments while it works through them,
// then started again. Every upload must end with exactly one torrent and one post per site, and
// every stop must be quick and clean. The suite carries the "concurrency" label, so that
// scripts/test.sh --tsan runs the whole program's watchers, pool, queue, retry pass and stop
// under ThreadSanitizer (a report makes the program exit with 66 instead of 0).
#include "upload_test.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <iostream>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The exit command must end the program within this time whatever it is doing.
constexpr int kStopLimitMs = 10000;

class ProgramConcurrency : public UploadTest {};

// The stops fall at random moments 0.2 to 3 s after a mark: the move of the burst into the
// folder for the first (the first workers wait for a late .sfv then, the rest are queued), the
// first torrent of the next run for the second (the workers hash, post and the retry pass runs
// then). The seed is printed; TESSPAR_TEST_SEED repeats a run.
TEST_F(ProgramConcurrency, ABurstStoppedTwiceEndsWithOneTorrentAndOnePostPerSite) {
    constexpr int kFiles = 300;
    const QStringList siteNames = {QStringLiteral("alpha"), QStringLiteral("beta")};
    ProgramSetup setup = WatchingSetup(siteNames);
    // Twice the shipped pool, so that more workers meet at each stop and the burst is through in
    // half a minute (each post is followed by a 300 ms pause); the retry pass runs every second,
    // beside the workers, on the same rows.
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("Workers=8"),
                                        QStringLiteral("AutoPublishIntervalSeconds=1"),
                                        QStringLiteral("ReadinessPauseSeconds=1")}));
    // Posts take a moment (each request 20 ms), so that a stop finds some in flight.
    for (const QString& site : siteNames) sites.SetDelay(site, 20);
    ASSERT_TRUE(StartWatching());
    std::mt19937 random(TestSeed());
    std::uniform_int_distribution<int> moment(200, 3000);

    QStringList names;
    QStringList torrentNames;
    QStringList contentPaths;
    QList<QByteArray> contents;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("burst-%1").arg(i, 4, 10, QLatin1Char('0'));
        names.append(name + QStringLiteral(".bin"));
        torrentNames.append(name + QStringLiteral(".bin.torrent"));
        contentPaths.append(CopyTo() + QLatin1Char('/') + name);
        QByteArray bytes(2000 + 37 * i, static_cast<char>('a' + i % 26));
        bytes.replace(0, name.size(), name.toLatin1());
        contents.append(bytes);
        box.Write(QStringLiteral("staging/") + names.last(), bytes);
    }
    const Clock::time_point moved = Clock::now();
    for (const QString& name : names)
        ASSERT_EQ(::rename(QFile::encodeName(box.File(QStringLiteral("staging/") + name)).constData(),
                           QFile::encodeName(Watched() + QLatin1Char('/') + name).constData()),
                  0);

    const int firstStop = moment(random);
    Pause(static_cast<int>(std::chrono::duration_cast<milliseconds>(moved + milliseconds(firstStop) - Clock::now()).count()));
    const int writtenBeforeFirst = torrents->Total();
    qint64 firstTook = 0;
    ASSERT_TRUE(TerminatesCleanly(kStopLimitMs, &firstTook, true));
    ASSERT_TRUE(Restart());

    const int writtenBeforeRestart = torrents->Total();
    ASSERT_TRUE(Await([&] { return torrents->Total() > writtenBeforeRestart; }, 60000));
    const int secondStop = moment(random);
    Pause(secondStop);
    const int writtenBeforeSecond = torrents->Total();
    qint64 secondTook = 0;
    ASSERT_TRUE(TerminatesCleanly(kStopLimitMs, &secondTook, true));
    ASSERT_TRUE(Restart());

    ASSERT_TRUE(Await([&] { return AllPublished(contentPaths, siteNames); }, 300000))
        << torrents->Total() << " torrents written, " << home.WorkQueue().size() << " items queued";
    qint64 lastTook = 0;
    EXPECT_TRUE(TerminatesCleanly(kStopLimitMs, &lastTook));

    int repeated = 0;
    ExpectOneTorrentAndOnePostEach(torrentNames, names, contentPaths, siteNames, &repeated);
    for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(box.Read(contentPaths[i] + QLatin1Char('/') + names[i]), contents[i]) << names[i].toStdString();
    std::cout << "stops at " << firstStop << " ms after the move (" << writtenBeforeFirst
              << " torrents written, exit in " << firstTook << " ms) and " << secondStop
              << " ms after the next run's first torrent (" << writtenBeforeSecond
              << " written, exit in " << secondTook << " ms); last exit " << lastTook
              << " ms; posts made again after a stop: " << repeated << std::endl;
}

}  // namespace
