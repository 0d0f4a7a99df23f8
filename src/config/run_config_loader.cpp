/*
 * Fills a RunConfig from three tables, in this order: the feature strings, the first Globalset
 * row, then SeedDirInf. The feature and folder loaders clear their piece before refilling it, and
 * ApplyGlobalsetRow assigns or clears every field it sets, so an old snapshot can be refilled
 * without doubling entries. Globalset columns are read by position; the list columns are split at
 * "|", and DHT items and site records then go through AppendDhtNodes and AppendSites.
 */
#include "config/run_config_loader.h"

#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"
#include "support/code_page.h"
#include "support/leading_int.h"
#include "support/split_text.h"

namespace {
constexpr int kSiteRecordParts = 5;

// Splits one Globalset column at "|", so "a|b" gives the items a and b.
QStringList SplitColumn(const TextRow& row, int position) {
    QStringList items;
    SplitText(row.value(position), QStringLiteral("|"), items);
    return items;
}
}  // namespace

RunConfig LoadRunConfig() {
    RunConfig config;
    LoadFeatureStrings(config);
    LoadGlobalSettings(config);
    LoadMonitoredFolders(config);
    return config;
}

void LoadFeatureStrings(RunConfig& config) {
    config.featureIni.RemoveAll();
    const TextRowList rows = SelectRows(QStringLiteral("select * from [%1] order by [特征字符串] desc")
                                        .arg(kIntroductionTable));
    // Column 0 is the feature string and column 1 its postsetting.ini; the map is filled in the
    // order of the query.
    for (const TextRow& row : rows) config.featureIni[row.value(0)] = row.value(1);
}

bool LoadGlobalSettings(RunConfig& config) {
    const TextRowList rows = SelectRows(QStringLiteral("select * from [%1]").arg(kGlobalsetTable));
    // With no row, hasGlobalSettings and every global field keep the values they had.
    if (rows.isEmpty()) return false;
    ApplyGlobalsetRow(config, rows.first());
    return true;
}

void LoadMonitoredFolders(RunConfig& config) {
    config.folders.clear();
    for (const TextRow& row : SelectRows(QStringLiteral("select * from [%1]").arg(kSeedDirInfTable))) {
        MonitoredFolder folder;
        folder.folder = row.value(0);
        folder.copyToPath = row.value(1);
        folder.filter = row.value(2);
        // The stored marker for no filter becomes an empty filter text before any worker sees it.
        if (folder.filter == QStringLiteral("无")) folder.filter.clear();
        folder.boardId = LeadingInt(row.value(3));
        folder.copyMode = LeadingInt(row.value(4));
        config.folders.append(folder);
    }
}

void ApplyGlobalsetRow(RunConfig& config, const TextRow& row) {
    config.hasGlobalSettings = true;
    config.torrentDir = row.value(0);
    config.copyToDir = row.value(1);
    config.promoDir = row.value(2);
    config.trackers = SplitColumn(row, 3);
    // AppendDhtNodes and AppendSites only append, so their targets are emptied first.
    config.dhtNodes.clear();
    AppendDhtNodes(config, SplitColumn(row, 4));
    config.triggerTypes = SplitColumn(row, 5);
    config.siteRecords = SplitColumn(row, 6);
    config.sites.RemoveAll();
    AppendSites(config, config.siteRecords);
}

void AppendDhtNodes(RunConfig& config, const QStringList& items) {
    for (const QString& item : items) {
        QString host = item;
        QString port;
        // Split at the last colon, "node.host:6881" gives host node.host and port 6881; an item
        // without a colon keeps its whole text as the host and an empty port text.
        if (item.contains(QLatin1Char(':'))) SplitAtLast(item, QStringLiteral(":"), host, port);
        config.dhtNodes.append(DhtNode{ToCodePage(host), LeadingInt(port)});
    }
}

void AppendSites(RunConfig& config, const QStringList& records) {
    for (QString record : records) {
        record.remove(QStringLiteral("http://"));
        QStringList parts;
        SplitText(record, QStringLiteral(":"), parts);
        if (parts.size() != kSiteRecordParts) continue;
        // Trailing slashes are chopped, so "a.com/" and "a.com" are assigned to the same key.
        QString domain = parts.at(0);
        while (domain.endsWith(QLatin1Char('/'))) domain.chop(1);
        config.sites[domain] = SiteRecord{parts.at(1), UnprotectPassword(parts.at(2)), domain,
                                          LeadingInt(parts.at(3)), LeadingInt(parts.at(4))};
    }
}
