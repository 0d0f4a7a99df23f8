/*
 * Builds the run configuration into global state at start-up: it opens the logs, fills the
 * introduction map, applies the first Globalset row, and starts monitoring only when the torrent
 * folder exists. The dialog and monitoring steps come in through StartupHooks, so the sequence
 * itself opens no window.
 */
#include "app/startup_sequence.h"

#include "config/run_settings.h"
#include "app/version.h"
#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"
#include "support/code_page.h"
#include "support/leading_int.h"
#include "support/log_writer.h"
#include "support/message_box.h"
#include "support/split_text.h"

#include <QFileInfo>

namespace {
const QString kRestartMessage =
    QStringLiteral("软件需要重新启动，以使修改的设置生效，请确保配置了种子存放目录等信息！");
constexpr int kSiteRecordParts = 5;

TextRowList Select(const QString& statement) { return SelectRows(statement); }

QStringList SplitColumn(const TextRow& row, int position) {
    QStringList items;
    SplitText(row.value(position), QStringLiteral("|"), items);
    return items;
}

// Any non-zero value becomes 1 and zero stays 0; for example, 5 becomes 1.
void Normalise(std::atomic<int>& option) { option = option.load() != 0 ? 1 : 0; }
}  // namespace

QString ProductVersion() { return QStringLiteral(TESSPAR_VERSION); }

void NormaliseToggles() {
    Normalise(g_autoPublish);
    Normalise(g_autoStart);
    Normalise(g_ftpCheck);
    Normalise(g_privateTorrent);
}

StartupOutcome LoadRunSettings(const StartupHooks& hooks) {
    OpenLogFiles();
    LoadIntroductionMap();
    if (!LoadGlobalSettings(hooks)) return StartupOutcome::NotConfigured;
    if (QFileInfo::exists(g_torrentDir)) {
        hooks.startMonitoring();
        return StartupOutcome::Monitoring;
    }
    hooks.openGlobalSet();
    ShowMessage(kRestartMessage);
    return StartupOutcome::EndProgram;
}

void LoadIntroductionMap() {
    const TextRowList rows = Select(QStringLiteral("select * from [%1] order by [特征字符串] desc")
                                        .arg(kIntroductionTable));
    // When the first column repeats, the later row overwrites the earlier one.
    for (const TextRow& row : rows) g_introFiles[row.value(0)] = row.value(1);
}

int LoadGlobalSettings(const StartupHooks& hooks) {
    const QString statement = QStringLiteral("select * from [%1]").arg(kGlobalsetTable);
    // The dialog opens only for an empty table; the table is then read again to see whether a row
    // was written.
    if (Select(statement).isEmpty()) hooks.openGlobalSet();
    const TextRowList rows = Select(statement);
    if (rows.isEmpty()) return 0;
    ApplyGlobalsetRow(rows.first());
    return 1;
}

void ApplyGlobalsetRow(const TextRow& row) {
    g_torrentDir = row.value(0);
    g_btFileDir = row.value(1);
    g_promoFileDir = row.value(2);
    // Columns 3 to 6 are '|'-separated lists, appended to what the globals already hold.
    g_trackers += SplitColumn(row, 3);
    AppendDhtNodes(SplitColumn(row, 4));
    g_triggerTypes += SplitColumn(row, 5);
    g_siteRecords += SplitColumn(row, 6);
    AppendSites(g_siteRecords);
}

void AppendDhtNodes(const QStringList& items) {
    for (const QString& item : items) {
        QString host = item;
        QString port;
        // Only the last colon splits, so an IPv6 host keeps its inner colons; without a colon the
        // port text stays empty.
        if (item.contains(QLatin1Char(':'))) SplitAtLast(item, QStringLiteral(":"), host, port);
        g_dhtNodes.append(DhtNode{ToCodePage(host), LeadingInt(port)});
    }
}

void AppendSites(const QStringList& records) {
    for (QString record : records) {
        record.remove(QStringLiteral("http://"));
        QStringList parts;
        SplitText(record, QStringLiteral(":"), parts);
        if (parts.size() != kSiteRecordParts) continue;
        QString domain = parts.at(0);
        while (domain.endsWith(QLatin1Char('/'))) domain.chop(1);
        // A later record for the same domain replaces the earlier one.
        g_sites[domain] = SiteRecord{parts.at(1), UnprotectPassword(parts.at(2)), domain,
                                  LeadingInt(parts.at(3)), LeadingInt(parts.at(4))};
    }
}
