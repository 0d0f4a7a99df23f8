#include "pipeline/folder_monitor.h"
#include "pipeline/process_upload.h"
#include "pipeline/worker_pool.h"
#include "pipeline_sandbox.h"

#include <QDir>

namespace {

class PipelineConcurrency : public PipelineSandbox {};

// Uploads land in two monitored folders at once: each watcher hands them to workers that run side
// by side (post settings, torrent building, the main window's count) until every item has its
// torrent; then the watchers stop and the workers are joined.
TEST_F(PipelineConcurrency, WatchersAndTheirWorkersRunSideBySide) {
    config.triggerTypes = {QStringLiteral(".mkv")};
    config.torrentDir = Dir(QStringLiteral("torrents"));
    for (const char* name : {"up1", "up2"}) {
        MonitoredFolder folder;
        folder.folder = Dir(QString::fromLatin1(name));
        folder.boardId = 3;
        config.folders.append(folder);
    }
    WorkerPool pool(4);
    const WorkerContext worker = Worker();
    WatchContext watch = Watch();
    watch.accept = [&pool, worker](const MonitoredFolder& item) {
        pool.Submit(JoinPath(item.folder, item.itemName), [worker, item](std::stop_token stop) {
            WorkerContext context = worker;
            context.stop = stop;
            ProcessUpload(context, Item(item));
        });
    };
    FolderMonitor monitor;
    monitor.Start(watch);

    // The watches are set once the threads have opened their folders; new probe files (a
    // rewritten file is no arrival) tell when both are watched.
    int probe = 0;
    const auto made = [&](const char* pattern) {
        return !QDir(config.torrentDir).entryList({QString::fromLatin1(pattern)}, QDir::Files).isEmpty();
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            ++probe;
            box.Write(QStringLiteral("up1/p1_%1.mkv").arg(probe), "p");
            box.Write(QStringLiteral("up2/p2_%1.mkv").arg(probe), "p");
            return made("p1_*.torrent") && made("p2_*.torrent");
        },
        std::chrono::milliseconds(60000)));
    ASSERT_TRUE(
        WaitFor([&] { return pool.Running() + pool.Queued() == 0; }, std::chrono::milliseconds(60000)));
    const int before = events.torrentsMade;

    constexpr int kPerFolder = 3;
    std::vector<std::thread> uploaders;
    for (int f = 0; f < 2; ++f)
        uploaders.emplace_back([this, f] {
            for (int i = 0; i < kPerFolder; ++i)
                box.Write(QStringLiteral("up%1/film%1_%2.mkv").arg(f + 1).arg(i),
                          QByteArray(20000 + i, static_cast<char>('a' + i)));
        });
    for (std::thread& uploader : uploaders) uploader.join();

    EXPECT_TRUE(WaitFor([&] { return events.torrentsMade >= before + 2 * kPerFolder; },
                        std::chrono::milliseconds(60000)))
        << events.torrentsMade;
    monitor.Stop();
    pool.WaitIdle();
    pool.Stop();
    const QStringList torrents =
        QDir(config.torrentDir).entryList({QStringLiteral("film*.torrent")}, QDir::Files);
    EXPECT_EQ(torrents.size(), 2 * kPerFolder) << torrents.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
