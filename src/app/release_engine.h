#pragma once

#include "config/current_config.h"
#include "config/options.h"
#include "config/post_settings.h"
#include "pipeline/folder_monitor.h"
#include "pipeline/pipeline_events.h"
#include "pipeline/release_sink.h"
#include "pipeline/work_queue.h"
#include "pipeline/worker_pool.h"
#include "pipeline/worker_waits.h"
#include "pipeline/write_close_log.h"
#include "app/seeding_confirmations.h"
#include "publish/notifier.h"
#include "publish/publisher.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// The waits of the engine. The defaults are the program's; tests shorten them.
struct EngineWaits {
    WorkerWaits worker;
    PublishTuning publish;
    std::chrono::milliseconds retryInterval{300000};  // between two automatic publishing passes
    std::chrono::milliseconds folderRetry{10000};     // looking for a watched folder that is gone
};

// The retry interval of tesspar.ini's AutoPublishIntervalSeconds (whole seconds, 1 s to a day);
// missing, not a number or outside that range: five minutes.
std::chrono::milliseconds ConfiguredRetryInterval();
// Workers in tesspar.ini (1 to 64); missing or unusable: 4.
int ConfiguredWorkerCount();
// QuietSeconds in tesspar.ini (0 to a day): how long an upload must stay unchanged where nothing
// better tells that it is complete; missing or unusable: 60.
std::chrono::milliseconds ConfiguredQuietPeriod();
// ReadinessPauseSeconds in tesspar.ini (1 to a day): the pause between two looks at an upload that
// is not complete yet; missing or unusable: 60.
std::chrono::milliseconds ConfiguredReadinessPause();

// The one owner of every thread that works on releases: the folder watchers, the bounded pool of
// processing workers, the automatic publishing passes and the publisher with its state. Items
// are recorded in the work queue as soon as they are accepted and leave it when done, so a stop,
// a crash or a restart loses none; the same item never has two workers, and a release is never
// published twice in a run. Stop (also the destructor) stops and joins everything.
class ReleaseEngine : private ReleaseSink, private PipelineEvents {
public:
    // `events` (may be null) hears of every torrent made and item ended, on the engine's threads.
    ReleaseEngine(Options& options, CurrentConfig& config, PipelineEvents* events,
                  int workers = ConfiguredWorkerCount(), const EngineWaits& waits = EngineWaits());
    ~ReleaseEngine() override;
    ReleaseEngine(const ReleaseEngine&) = delete;
    ReleaseEngine& operator=(const ReleaseEngine&) = delete;

    // Queues every unfinished item of the work queue (a restart resumes them where they stopped).
    void ResumeUnfinished();
    // Starts the watchers of the monitored folders and the automatic publishing passes, once;
    // false when they already run.
    bool StartMonitoring();
    bool IsMonitoring() const { return monitor_.IsStarted(); }
    // Stops the watchers only (the exit command, before the rest is stopped).
    void StopWatching() { monitor_.Stop(); }
    // Accepts an item: records it and queues it, unless it is queued or in work already (the
    // event joins it) or its release was made in this run. Of an archive set only the first
    // volume starts work; a later one joins its set's work. True when queued.
    bool Submit(const MonitoredFolder& item);
    // The manual entry: a file or folder given by path (copy mode 0, the last folder's board).
    bool SubmitPath(const QString& path);

    // Blocks until no item is queued or in work.
    void WaitIdle();
    // Stops the watchers, the passes and the workers (their waits end at once; an item in the
    // middle of a stage stays in the queue at that stage) and joins every thread. Idempotent.
    void Stop();

    // An item queued or in work, as the console shows it.
    struct ItemState {
        QString path;
        QString stage;
        int percent = -1;
        QDateTime started;  // invalid while it waits in the queue
    };
    // Items in work first, then the queued ones, in the order they are taken.
    QList<ItemState> Items() const;
    // Each monitored folder and whether it is watched now.
    QList<std::pair<QString, bool>> WatchedFolders() const { return monitor_.Presence(); }
    // Publishes a PostLog record in the background (one record after the other, never one that
    // is being published already); false when it is queued or in work already.
    bool PublishInBackground(const QString& contentPath, const QString& torrentPath, int boardId,
                             const SiteRecord& site);

    int WrittenTorrentCount() const { return written_; }
    int QueuedCount() const { return pool_.Queued(); }
    int RunningCount() const { return pool_.Running(); }
    Publisher& GetPublisher() { return publisher_; }
    LatestPostSettings& Latest() { return latest_; }
    const Options& GetOptions() const { return options_; }
    CurrentConfig& Config() { return config_; }

private:
    // ReleaseSink
    void SaveUnpublished(const QString& torrentPath, const QString& contentPath, int boardId,
                         const SiteRecord& site) override;
    int Publish(const QString& contentPath, const QString& torrentPath, int boardId,
                const SiteRecord& site, const PostSettings& fields, std::stop_token stop) override;
    // PipelineEvents
    void TorrentMade() override;
    void ItemEnded(const QString& itemPath, const QString& reason) override;
    void ItemStage(const QString& itemPath, const QString& stage, int percent) override;
    void ReleasePublished(const QString& releaseDir, const QList<QPair<QString, int>>& results) override;
    void Notify(NotifyKind kind, const QString& release, const QString& message);

    void Queue(WorkItem item, bool resumed);
    void RunRetryPasses(std::stop_token stop);

    Options& options_;
    CurrentConfig& config_;
    PipelineEvents* events_;
    EngineWaits waits_;
    LatestPostSettings latest_;
    std::unique_ptr<Notifier> notifier_;  // when tesspar.ini names receivers
    Publisher publisher_;
    DatabaseWorkJournal journal_;
    WriteCloseLog closes_;
    std::unique_ptr<SeedingConfirmations> seeding_;
    FolderMonitor monitor_;
    std::atomic<int> written_{0};
    std::atomic<bool> stopped_{false};

    mutable std::mutex lock_;
    QSet<QString> madeThisRun_;  // guarded by lock_: item paths whose torrent was written
    std::jthread retryPasses_;   // guarded by lock_
    mutable std::mutex statesLock_;     // apart from lock_, which Submit holds while it queues
    QHash<QString, ItemState> states_;  // guarded by statesLock_: by pool key

    // Last, so that their threads are joined before anything they use goes.
    WorkerPool manual_{1};
    WorkerPool pool_;
};
