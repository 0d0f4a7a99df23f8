// The global settings row as the start-up reads it: the folders, the tracker and trigger lists,
// the DHT node list ("host:port|...") and the site records ("domain:account:password:type:board|
// ...", passwords possibly protected). The input's lines are the row's seven columns.

#include "fuzz_targets.h"

#include "config/run_config_loader.h"
#include "support/split_text.h"

namespace {
constexpr int kColumns = 7;
constexpr int kNodeColumn = 4;
constexpr int kSiteColumn = 6;

int ItemCount(const QString& column) {
    QStringList items;
    SplitText(column, QStringLiteral("|"), items);
    return static_cast<int>(items.size());
}
}  // namespace

int FuzzGlobalSettings(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TextRow row = text.split(QLatin1Char('\n'));
    while (row.size() < kColumns) row.append(QString());
    RunConfig config;
    ApplyGlobalsetRow(config, row);

    // Every node item becomes one node; a site is made only from a record of five parts, under
    // its own domain, which keeps no scheme and no trailing separator.
    FUZZ_CHECK(config.dhtNodes.size() == ItemCount(row.at(kNodeColumn)));
    FUZZ_CHECK(config.sites.GetCount() <= ItemCount(row.at(kSiteColumn)));
    for (int i = 0; i < config.sites.GetCount(); ++i) {
        const SiteRecord site = config.sites.ValueAt(i);
        FUZZ_CHECK(site.domain == config.sites.KeyAt(i));
        FUZZ_CHECK(!site.domain.contains(QStringLiteral("http://")));
        FUZZ_CHECK(!site.domain.endsWith(QLatin1Char('/')));
    }
    return 0;
}
