/*
 * Reads the engine's tuning from tesspar.ini and runs the release pipeline. Items come from folder
 * watchers, SubmitPath or the work journal. They pass Submit's checks and go into a worker pool
 * keyed by archive set, so one set never has two workers. Each worker runs ProcessUpload with a
 * fresh config snapshot and reports back through the engine's ReleaseSink and PipelineEvents
 * sides, which feed the console's state table, the notifications and the outer events. A separate
 * thread makes periodic retry and auto-publish passes, and a one-worker pool publishes manual
 * requests.
 */
#include "app/release_engine.h"

#include "support/tesspar_ini.h"
#include "pipeline/make_torrent_from_path.h"
#include "publish/notify_config.h"
#include "pipeline/process_upload.h"
#include "pipeline/volume_set.h"
#include "support/log_writer.h"
#include "support/stop_wait.h"

#include <algorithm>

std::chrono::milliseconds ConfiguredRetryInterval() {
    constexpr int kDaySeconds = 24 * 3600;
    bool ok = false;
    const int seconds =
        TessparIniValue(QStringLiteral("AutoPublishIntervalSeconds")).trimmed().toInt(&ok);
    // The value must parse as a whole number from 1 to 86400; for example, 0 or "10s" falls back
    // to the default.
    if (ok && seconds > 0 && seconds <= kDaySeconds) return std::chrono::seconds(seconds);
    return EngineWaits().retryInterval;
}

std::chrono::milliseconds ConfiguredQuietPeriod() {
    constexpr int kDaySeconds = 24 * 3600;
    bool ok = false;
    const int seconds = TessparIniValue(QStringLiteral("QuietSeconds")).trimmed().toInt(&ok);
    // Unlike the other waits, 0 is allowed here and means no quiet wait.
    if (ok && seconds >= 0 && seconds <= kDaySeconds) return std::chrono::seconds(seconds);
    return WorkerWaits().quietPeriod;
}

std::chrono::milliseconds ConfiguredReadinessPause() {
    constexpr int kDaySeconds = 24 * 3600;
    bool ok = false;
    const int seconds =
        TessparIniValue(QStringLiteral("ReadinessPauseSeconds")).trimmed().toInt(&ok);
    // No pause at all would turn the wait into a busy loop of writer probes.
    if (ok && seconds > 0 && seconds <= kDaySeconds) return std::chrono::seconds(seconds);
    return WorkerWaits().readinessPause;
}

int ConfiguredWorkerCount() {
    constexpr int kDefault = 4;
    constexpr int kMost = 64;
    bool ok = false;
    const int count = TessparIniValue(QStringLiteral("Workers")).trimmed().toInt(&ok);
    // Out-of-range values do not clamp to the nearest bound; for example, Workers=100 or Workers=0
    // gives 4.
    return ok && count > 0 && count <= kMost ? count : kDefault;
}

ReleaseEngine::ReleaseEngine(Options& options, CurrentConfig& config, PipelineEvents* events,
                             int workers, const EngineWaits& waits)
    : options_(options),
      config_(config),
      events_(events),
      waits_(waits),
      publisher_(options, latest_),
      pool_(workers) {
    const NotifyConfig notify = ReadNotifyConfig();
    // A status other than 1 is only logged, and a config with no receivers also leaves notifier_
    // null; every Notify then returns at once.
    if (notify.status != 1) LogLine(QStringLiteral("Notify:") + notify.message);
    else if (!notify.Empty()) notifier_ = std::make_unique<Notifier>(notify);
    // SeedingConfirmations gets the notifier pointer, possibly null, so notifier_ must be settled
    // before this line.
    seeding_ = std::make_unique<SeedingConfirmations>(notifier_.get());
    publisher_.SetTuning(waits.publish);
    publisher_.SetNotifier(notifier_.get());
    publisher_.SetSeedingHandOff([this](const QString& content, const QString& torrent) {
        seeding_->HandOff(content, torrent);
    });
    Notify(NotifyKind::kProgramStarted, QString(), QStringLiteral("Tesspar started"));
}

void ReleaseEngine::Notify(NotifyKind kind, const QString& release, const QString& message) {
    if (!notifier_) return;
    NotifyEvent event;
    event.kind = kind;
    event.release = release;
    event.message = message;
    notifier_->Notify(event);
}

void ReleaseEngine::ReleasePublished(const QString& releaseDir,
                                     const QList<QPair<QString, int>>& results) {
    if (!notifier_) return;
    NotifyEvent event;
    event.kind = NotifyKind::kReleasePublished;
    event.release = releaseDir;
    // Result codes map 1 to published, -1 to unconfirmed and anything else to failed; for example,
    // (a,1),(b,0) gives one published and one failed outcome.
    for (const auto& [site, result] : results)
        event.sites.append({site, result == 1    ? SiteOutcome::Result::kPublished
                                  : result == -1 ? SiteOutcome::Result::kUnconfirmed
                                                 : SiteOutcome::Result::kFailed,
                            QString()});
    event.message = QStringLiteral("%1 attempted on %2 sites").arg(releaseDir).arg(results.size());
    notifier_->Notify(event);
}

ReleaseEngine::~ReleaseEngine() { Stop(); }

void ReleaseEngine::ResumeUnfinished() {
    // Resumed items skip Submit's checks and are not added to the journal again; Queue is told
    // they are resumed.
    for (WorkItem& item : journal_.Unfinished()) {
        LogLine(QStringLiteral("WorkQueue:resumed:%1:%2").arg(static_cast<int>(item.stage)).arg(item.Path()));
        Queue(std::move(item), true);
    }
}

bool ReleaseEngine::StartMonitoring() {
    WatchContext context;
    context.config = config_.Get();
    context.options = &options_;
    context.accept = [this](const MonitoredFolder& item) { Submit(item); };
    context.closes = &closes_;
    // The lost set and its mutex sit in shared pointers, so every copy of the callback shares one
    // state; each StartMonitoring call starts with an empty set.
    context.presence = [this, lost = std::make_shared<QSet<QString>>(), lock = std::make_shared<std::mutex>()](
                           const QString& folder, bool watched) {
        // Only a change is news: the first watch of a folder that was always there is not.
        std::lock_guard hold(*lock);
        if (!watched && !lost->contains(folder)) {
            lost->insert(folder);
            Notify(NotifyKind::kWatchedFolderLost, folder, QStringLiteral("watched folder missing: ") + folder);
        } else if (watched && lost->remove(folder)) {
            Notify(NotifyKind::kWatchedFolderBack, folder, QStringLiteral("watched folder back: ") + folder);
        }
    };
    if (!monitor_.Start(context, waits_.folderRetry)) return false;
    std::lock_guard lock(lock_);
    // The joinable check keeps a repeated start from replacing a pass thread that is already
    // running.
    if (!retryPasses_.joinable())
        retryPasses_ = std::jthread([this](std::stop_token stop) { RunRetryPasses(stop); });
    return true;
}

bool ReleaseEngine::Submit(const MonitoredFolder& source) {
    WorkItem item;
    item.source = source;
    const QString path = item.Path();
    const VolumeName volume = DescribeVolume(path);
    // The checks, the journal entry and the queuing all run under lock_, so two submits of one set
    // cannot both pass the Contains test.
    std::lock_guard lock(lock_);
    // Any volume of a set already queued or in work is dropped here, whether it is the first
    // volume or not.
    if (pool_.Contains(volume.setKey)) {
        LogLine(QStringLiteral("copyormove_pro:joined:") + path);
        return false;
    }
    // A later volume whose set is not in the pool is dropped, and nothing is recorded for it.
    if (!volume.first) {
        // Its set starts with its first volume, whenever that arrives.
        LogLine(QStringLiteral("copyormove_pro:later volume:") + path);
        return false;
    }
    if (madeThisRun_.contains(volume.setKey)) {
        LogLine(QStringLiteral("copyormove_pro:already made:") + path);
        return false;
    }
    journal_.Add(item);
    Queue(std::move(item), false);
    return true;
}

bool ReleaseEngine::SubmitPath(const QString& path) {
    // False both when the path yields no item and when Submit refuses it.
    const std::optional<MonitoredFolder> item = MakeTorrentFromPath(path, monitor_.LastFolderBoardId());
    return item && Submit(*item);
}

void ReleaseEngine::Queue(WorkItem item, bool resumed) {
    const QString path = item.Path();
    // Every item of one archive set shares this key, which is used as the pool key, the states_
    // key and the madeThisRun_ entry.
    const QString key = DescribeVolume(path).setKey;
    const auto queuedAt = std::chrono::steady_clock::now();
    const bool queued = pool_.Submit(key, [this, item, key, resumed, queuedAt](std::stop_token stop) {
        WorkerContext context;
        context.config = config_.Get();
        context.options = &options_;
        context.latestPostSettings = &latest_;
        context.sink = this;
        context.events = this;
        context.journal = &journal_;
        context.closes = &closes_;
        context.resumed = resumed;
        context.waits = waits_.worker;
        // The wait for a late .sfv runs from the item's arrival: an item that waited for a free
        // worker has given its uploader that time already.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - queuedAt);
        // For example, a 30 s sfvLookup after 12 s in the queue leaves 18 s; after 40 s in the
        // queue it is clamped to 0.
        context.waits.sfvLookup = std::max(std::chrono::milliseconds(0), context.waits.sfvLookup - waited);
        context.stop = stop;
        const int result = ProcessUpload(context, item);
        {
            std::lock_guard lock(lock_);
            // Only a result of 1 marks the set as made, so it is refused for the rest of the run;
            // any other result lets it be submitted again.
            if (result == 1) madeThisRun_.insert(key);
        }
        std::lock_guard lock(statesLock_);
        // The state entry is removed after the work ends, whatever the result.
        states_.remove(key);
    });
    // A refused submit is treated as the set already being in the pool.
    if (!queued) {
        LogLine(QStringLiteral("copyormove_pro:joined:") + path);
        return;
    }
    std::lock_guard lock(statesLock_);
    // A stage report from the worker may have created the entry already, so an existing entry is
    // left as it is.
    if (!states_.contains(key)) states_.insert(key, ItemState{path, QStringLiteral("queued"), -1, {}});
}

QList<ReleaseEngine::ItemState> ReleaseEngine::Items() const {
    const QStringList keys = pool_.Keys();
    std::lock_guard lock(statesLock_);
    QList<ItemState> items;
    for (const QString& key : keys) {
        const auto it = states_.constFind(key);
        // The pool's keys give the order; a key with no state yet shows as queued, with the key as
        // its path.
        items.append(it != states_.constEnd() ? it.value() : ItemState{key, QStringLiteral("queued"), -1, {}});
    }
    return items;
}

bool ReleaseEngine::PublishInBackground(const QString& contentPath, const QString& torrentPath,
                                        int boardId, const SiteRecord& site) {
    // The key is the content path joined with the site domain, so the same record can be published
    // to different sites separately.
    return manual_.Submit(contentPath + site.domain,
                          [this, contentPath, torrentPath, boardId, site](std::stop_token stop) {
                              publisher_.PublishIfUnpublished(contentPath, torrentPath, boardId,
                                                              site, nullptr, stop);
                          });
}

void ReleaseEngine::ItemStage(const QString& itemPath, const QString& stage, int percent) {
    {
        std::lock_guard lock(statesLock_);
        const QString key = DescribeVolume(itemPath).setKey;
        // operator[] creates the entry when a stage report arrives before Queue recorded the item.
        ItemState& state = states_[key];
        state.path = itemPath;
        state.stage = stage;
        state.percent = percent;
        // started is set at the first stage report and kept afterwards, so it measures time from
        // the start of work.
        if (!state.started.isValid()) state.started = QDateTime::currentDateTime();
    }
    if (events_) events_->ItemStage(itemPath, stage, percent);
}

void ReleaseEngine::WaitIdle() { pool_.WaitIdle(); }

// Watchers stop first so no new items arrive while the rest shuts down.
void ReleaseEngine::Stop() {
    monitor_.Stop();
    std::jthread passes;
    {
        std::lock_guard lock(lock_);
        // The pass thread is moved out under lock_ and joined after the lock is released, so the
        // join does not hold lock_.
        passes = std::move(retryPasses_);
    }
    passes.request_stop();
    // A moved-from or never-started thread is not joinable, so a repeated Stop skips the join.
    if (passes.joinable()) passes.join();
    manual_.Stop();
    pool_.Stop();
    if (seeding_) seeding_->Stop();
    // stopped_ makes the stop notice and the notifier shutdown happen once, even though the
    // destructor calls Stop again.
    if (notifier_ && !stopped_.exchange(true)) {
        Notify(NotifyKind::kProgramStopped, QString(), QStringLiteral("Tesspar stopped"));
        notifier_->Stop();
    }
}

void ReleaseEngine::RunRetryPasses(std::stop_token stop) {
    // One thread makes every pass, so two passes never overlap.
    while (SleepUnlessStopped(stop, waits_.retryInterval)) {
        // Seeding confirmations are retried on every pass; auto-publish runs only while the option
        // is 1, and the option is read afresh each pass.
        seeding_->RetryPending();
        if (options_.autoPublish != 1) continue;
        publisher_.AutoPublishPass(*config_.Get(), stop);
    }
}

void ReleaseEngine::SaveUnpublished(const QString& torrentPath, const QString& contentPath,
                                    int boardId, const SiteRecord& site) {
    SavePublishResult(torrentPath, contentPath, 0, boardId, site);
}

int ReleaseEngine::Publish(const QString& contentPath, const QString& torrentPath, int boardId,
                           const SiteRecord& site, const PostSettings& fields,
                           std::stop_token stop) {
    return publisher_.PublishIfUnpublished(contentPath, torrentPath, boardId, site, &fields, stop);
}

void ReleaseEngine::TorrentMade() {
    ++written_;
    if (events_) events_->TorrentMade();
}

void ReleaseEngine::ItemEnded(const QString& itemPath, const QString& reason) {
    // Every ended item is also sent as an item-failed notice, with the reason before the path.
    Notify(NotifyKind::kItemFailed, itemPath, reason + QStringLiteral(": ") + itemPath);
    if (events_) events_->ItemEnded(itemPath, reason);
}
