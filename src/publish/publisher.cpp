/*
 * Publisher runs publications on state held by the instance: its options, the latest post
 * settings, its tuning, the site registry, an optional seeding hand-off and an optional notifier.
 * The attempt counts, the seeded content paths and the in-flight keys are each guarded by lock_. A
 * record's key is its content path followed by its domain. Claim and Release bracket each
 * publication so that two threads never publish one record at once, and PublishClaimed reads
 * PostLog again so that a row already done returns -2. AutoPublishPass walks the unpublished rows,
 * counts attempts per key and notifies when a record fails its last allowed attempt.
 */
#include "publish/publisher.h"

#include "data/database.h"
#include "data/table_names.h"
#include "publish/notifier.h"
#include "publish/post_title.h"
#include "publish/post_to_site.h"
#include "publish/publish_settings.h"
#include "publish/seeding_client.h"
#include "support/leading_int.h"
#include "support/log_writer.h"
#include "support/stop_wait.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Counts run per key over the Publisher's life: counts 1 to 19 post, and from 20 on the row is
// only counted.
constexpr unsigned kAttemptLimit = 20;  // a count below it may still publish: 19 attempts a run

// PostLog columns by position.
constexpr int kTorrentColumn = 0;
constexpr int kContentColumn = 1;
constexpr int kPublishedColumn = 2;
constexpr int kBoardColumn = 4;
constexpr int kDomainColumn = 5;

// The copy of the torrent that torrent building keeps: <folder>/DownBack/__<name>.
QString DownBackCopy(const QString& torrentPath) {
    const QFileInfo torrent(torrentPath);
    return torrent.path() + QStringLiteral("/DownBack/__") + torrent.fileName();
}

FieldPairList RecordKeys(const QString& contentPath, const QString& domain) {
    return {{QStringLiteral("文件路径"), contentPath}, {QStringLiteral("网站"), domain}};
}

// The published state of a record's PostLog row now: "0", "1", "-1", or empty when it has none.
QString PublishedState(const QString& contentPath, const QString& domain) {
    // Only the first matching row is read.
    const TextRowList rows = SelectRows(QStringLiteral("select * from [%1] where%2")
                                            .arg(kPostLogTable, BuildKeyCondition(RecordKeys(contentPath, domain))));
    // QList::value gives an empty string when the row is too short, which reads the same as no
    // row.
    return rows.isEmpty() ? QString() : rows.first().value(kPublishedColumn);
}

}  // namespace

Publisher::Publisher(const Options& options, LatestPostSettings& latestPostSettings)
    : options_(options), latestPostSettings_(latestPostSettings) {}

int Publisher::PublishRecord(const QString& contentPath, const QString& torrentPath, int boardId,
                             const SiteRecord& site, const PostSettings* postSettings,
                             std::stop_token stop) {
    // Without fields of the release's own, the title comes from this Publisher's latest prepared
    // record.
    const QString title = ShapeTitle(
        PublishTitle(torrentPath, postSettings ? *postSettings : latestPostSettings_.Get()),
        site.siteType);
    const int port = tuning_.sitePort > 0 ? tuning_.sitePort : ReadSitePort();
    const PostContext context{sites_, latestPostSettings_, stop};
    const int result = PostToSite(context, site, title, boardId, torrentPath, postSettings, port);
    SavePublishResult(torrentPath, contentPath, result, boardId, site);

    const QString toSeed =
        result != 0 && options_.autoPublish == 1 ? DownBackCopy(torrentPath) : torrentPath;
    // A negative interval is taken as none; the 300 ms stay.
    const int interval = std::max(0, options_.publishInterval.load());
    // Example: an interval of 3 with the default tuning asks for 3 × 1000 + 300 = 3300 ms.
    SleepUnlessStopped(stop, tuning_.perIntervalSecond * interval + tuning_.afterPost);
    LogLine(QStringLiteral("strdd:") + toSeed + QStringLiteral(":sendflag: ") + QString::number(result));

    if (result != 0 && QFileInfo::exists(toSeed)) {
        LogLine(QStringLiteral("准备启动ut"));
        if (MarkSeeded(contentPath)) {
            LogLine(QStringLiteral("启动ut"));
            if (result == -1) SleepUnlessStopped(stop, tuning_.unconfirmedWait);
            // An installed hand-off takes the content path and torrent in place of starting the
            // seeding client.
            if (seedingHandOff_)
                seedingHandOff_(contentPath, toSeed);
            else
                StartSeedingClient(contentPath, toSeed);
        }
    }
    return result;
}

int Publisher::PublishIfUnpublished(const QString& contentPath, const QString& torrentPath,
                                    int boardId, const SiteRecord& site,
                                    const PostSettings* postSettings, std::stop_token stop) {
    // The same concatenated key as AutoPublishPass builds, so both paths exclude each other.
    const QString key = contentPath + site.domain;
    // -2 is not a posting result: it means the record is busy on another thread or already done.
    if (!Claim(key)) return -2;
    const int result = PublishClaimed(contentPath, torrentPath, boardId, site, postSettings, stop);
    Release(key);
    return result;
}

int Publisher::PublishClaimed(const QString& contentPath, const QString& torrentPath, int boardId,
                              const SiteRecord& site, const PostSettings* postSettings,
                              std::stop_token stop) {
    // The row is read again now: another thread may have published it since it was listed.
    const QString state = PublishedState(contentPath, site.domain);
    // A state of "1" or "-1" counts as handled and returns -2 without posting; an empty state (no
    // row) and "0" both post.
    if (!state.isEmpty() && state != QStringLiteral("0")) return -2;
    return PublishRecord(contentPath, torrentPath, boardId, site, postSettings, stop);
}

int Publisher::AutoPublishPass(const RunConfig& config, std::stop_token stop) {
    const TextRowList rows =
        SelectRows(QStringLiteral("select * from [%1] where [已发布]='0'").arg(kPostLogTable));
    for (const TextRow& row : rows) {
        if (stop.stop_requested()) break;
        // Rows too short to hold the domain column are skipped.
        if (row.size() <= kDomainColumn) continue;
        const QString& contentPath = row[kContentColumn];
        const QString& domain = row[kDomainColumn];
        // Rows for domains outside this run's site list are left untouched.
        if (!config.sites.Contains(domain)) continue;
        const SiteRecord site = config.sites.Value(domain);
        // A record another thread is publishing right now is left to it, and not counted.
        const QString key = contentPath + domain;
        // Claimed before counting, so a record busy on another thread is not counted.
        if (!Claim(key)) continue;
        // Raised even once the limit is reached, so a skipped row's count keeps growing on each
        // pass.
        const unsigned attempt = RaisePublishAttempts(key);
        if (attempt < kAttemptLimit) {
            const int result = PublishClaimed(contentPath, row[kTorrentColumn],
                                              LeadingInt(row[kBoardColumn]), site, nullptr, stop);
            // Fires only when count 19 posts and gets 0 (19 + 1 == 20), so at most once per key
            // for this Publisher; a -2 or -1 never notifies.
            if (result == 0 && attempt + 1 == kAttemptLimit && notifier_) {
                NotifyEvent event;
                event.kind = NotifyKind::kSiteStillFailing;
                event.release = contentPath;
                event.sites = {{domain, SiteOutcome::Result::kFailed, QString()}};
                event.message = QStringLiteral("%1 failed its last retry of this run").arg(domain);
                notifier_->Notify(event);
            }
        }
        Release(key);
    }
    // Returns 1 even when stopped partway through.
    return 1;
}

unsigned Publisher::RaisePublishAttempts(const QString& key) {
    std::lock_guard lock(lock_);
    // operator[] starts a new key at 0, so its first call returns 1.
    return ++attempts_[key];
}

bool Publisher::MarkSeeded(const QString& contentPath) {
    std::lock_guard lock(lock_);
    // Only the first call for a content path returns true, so a release posted to several sites
    // starts its seeding client once.
    if (seeded_.contains(contentPath)) return false;
    seeded_.insert(contentPath);
    return true;
}

bool Publisher::Claim(const QString& key) {
    std::lock_guard lock(lock_);
    // A key already in flight is refused, which is how concurrent callers step aside rather than
    // wait.
    if (inFlight_.contains(key)) return false;
    inFlight_.insert(key);
    return true;
}

void Publisher::Release(const QString& key) {
    std::lock_guard lock(lock_);
    // Removing a key that is not present does nothing.
    inFlight_.remove(key);
}

void SavePublishResult(const QString& torrentPath, const QString& contentPath, int result,
                       int boardId, const SiteRecord& site) {
    LogLine(QStringLiteral("修改保存记录: ") + contentPath + QLatin1Char(':') + torrentPath +
            QLatin1Char(' ') + site.domain);
    // The same columns and keys as the main-window path, with the result and board id stored as
    // number text.
    const FieldPairList values = {{QStringLiteral("种子路径"), torrentPath},
                                  {QStringLiteral("文件路径"), contentPath},
                                  {QStringLiteral("已发布"), QString::number(result)},
                                  {QStringLiteral("CID"), QString::number(boardId)},
                                  {QStringLiteral("网站"), site.domain}};
    const FieldPairList keys = RecordKeys(contentPath, site.domain);
    // Written from the publishing thread itself: the database serialises its writers, and a
    // result handed to another thread could be lost when that thread ends first.
    SaveRecord(values, kPostLogTable, &keys, 0);
}
