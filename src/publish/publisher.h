#pragma once

#include "config/options.h"
#include "config/post_settings.h"
#include "config/run_config.h"
#include "config/site_record.h"
#include "publish/site_registry.h"
#include "support/ordered_map.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <stop_token>

// The waits of publishing and the port the sites are reached on. The program keeps the defaults;
// tests shorten the waits and send the posts to a loopback server. A sitePort of 0 takes the
// SitePort setting of tesspar.ini (default 80) at each publication.
struct PublishTuning {
    std::chrono::milliseconds perIntervalSecond{1000};  // one unit of the publishing interval
    std::chrono::milliseconds afterPost{300};
    std::chrono::milliseconds unconfirmedWait{60000};  // before seeding a release sent but not confirmed
    int sitePort = 0;
};

// Publishing for one run: posts releases on sites, records each result in PostLog, retries the
// unpublished rows and hands published releases to the seeding client. It owns what the run
// learns as it goes: the per-site locks and charsets, the paths already seeded, the attempts of
// the automatic passes and the records being published right now, so that no record is ever
// published by two threads at once.
class Publisher {
public:
    Publisher(const Options& options, LatestPostSettings& latestPostSettings);

    // Before the first publication (tests).
    void SetTuning(const PublishTuning& tuning) { tuning_ = tuning; }
    // Where a published release is handed to be seeded; without one, the configured client
    // program is started. Before the first publication.
    void SetSeedingHandOff(std::function<void(const QString& contentPath, const QString& torrentPath)> handOff) {
        seedingHandOff_ = std::move(handOff);
    }
    // Who hears of a site still failing at the run's last retry (may be null).
    void SetNotifier(class Notifier* notifier) { notifier_ = notifier; }
    const PublishTuning& Tuning() const { return tuning_; }
    SiteRegistry& Sites() { return sites_; }

    // Posts one release on one site, records the result in PostLog, waits the interval and hands
    // the release to the seeding client. Returns the posting result: 1, 0 or -1. postSettings are
    // the release's own post fields; nullptr means the latest prepared record. A stop request
    // ends the attempt and the waits early.
    int PublishRecord(const QString& contentPath, const QString& torrentPath, int boardId,
                      const SiteRecord& site, const PostSettings* postSettings = nullptr,
                      std::stop_token stop = {});

    // PublishRecord for a record whose PostLog row is still at "0" (or missing) and that no other
    // thread is publishing; -2 (and nothing done) otherwise. Workers, the automatic passes and the
    // operator's "publish now" all go through here, so a release is never posted twice.
    int PublishIfUnpublished(const QString& contentPath, const QString& torrentPath, int boardId,
                             const SiteRecord& site, const PostSettings* postSettings = nullptr,
                             std::stop_token stop = {});

    // One automatic pass over the unpublished PostLog rows of the sites in `config`; each record
    // gets at most 19 automatic attempts per run, a row whose site is no longer configured is
    // skipped without being counted, and so is a record that another thread is publishing. The
    // pass ends between two rows when a stop is requested.
    // Returns 1.
    int AutoPublishPass(const RunConfig& config, std::stop_token stop = {});

    // Raises the attempt count of `key` by one and returns the new count.
    unsigned RaisePublishAttempts(const QString& key);
    // Adds the path to the seeded ones; false when it was there already (the client is started
    // once per release and run).
    bool MarkSeeded(const QString& contentPath);

private:
    int PublishClaimed(const QString& contentPath, const QString& torrentPath, int boardId,
                       const SiteRecord& site, const PostSettings* postSettings,
                       std::stop_token stop);
    bool Claim(const QString& key);
    void Release(const QString& key);

    const Options& options_;
    LatestPostSettings& latestPostSettings_;
    PublishTuning tuning_;
    SiteRegistry sites_;
    std::function<void(const QString&, const QString&)> seedingHandOff_;
    class Notifier* notifier_ = nullptr;

    std::mutex lock_;
    OrderedMap<unsigned> attempts_;  // guarded by lock_
    QSet<QString> seeded_;           // guarded by lock_
    QSet<QString> inFlight_;         // guarded by lock_
};

// Writes the result of one release on one site to PostLog.
void SavePublishResult(const QString& torrentPath, const QString& contentPath, int result,
                       int boardId, const SiteRecord& site);
