/*
 * Walks the PostLog rows whose published column is '0' and tries to publish each one whose site
 * domain is still configured. Attempts are counted per content path and domain in a map guarded by
 * a mutex, which lasts until ResetPublishAttempts.
 */
#include "publish/auto_publish_pass.h"

#include "config/run_settings.h"
#include "data/database.h"
#include "data/table_names.h"
#include "publish/publish_record.h"
#include "support/ordered_map.h"
#include "support/leading_int.h"

#include <mutex>

namespace {

constexpr unsigned kAttemptLimit = 20;  // a count below it may still publish: 19 attempts a run

// PostLog columns by position.
constexpr int kTorrentColumn = 0;
constexpr int kContentColumn = 1;
constexpr int kBoardColumn = 4;
constexpr int kDomainColumn = 5;

std::mutex attemptsLock;
OrderedMap<unsigned> g_publishAttempts;  // guarded by attemptsLock

}  // namespace

unsigned RaisePublishAttempts(const QString& key) {
    std::lock_guard lock(attemptsLock);
    return ++g_publishAttempts[key];
}

void ResetPublishAttempts() {
    std::lock_guard lock(attemptsLock);
    g_publishAttempts.RemoveAll();
}

int AutoPublishPass() {
    const TextRowList rows =
        SelectRows(QStringLiteral("select * from [%1] where [已发布]='0'").arg(kPostLogTable));
    for (const TextRow& row : rows) {
        // Rows too short to reach the domain column are skipped.
        if (row.size() <= kDomainColumn) continue;
        const QString& contentPath = row[kContentColumn];
        const QString& domain = row[kDomainColumn];
        if (!g_sites.Contains(domain)) continue;
        const SiteRecord site = g_sites.Value(domain);
        // The key joins path and domain with no separator; the count rises before the check, so
        // counts 1 to 19 publish and every later pass only counts.
        if (RaisePublishAttempts(contentPath + domain) < kAttemptLimit)
            PublishRecord(contentPath, row[kTorrentColumn], LeadingInt(row[kBoardColumn]), site);
    }
    // The result is always 1, whatever happened to the rows.
    return 1;
}
