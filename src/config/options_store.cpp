#include "config/options_store.h"

#include "data/database.h"
#include "data/table_names.h"
#include "support/leading_int.h"

#include <QHash>

#include <array>

namespace {
const QString kAutoStartKey = QStringLiteral("开机自动运行");
const QString kAutoPublishKey = QStringLiteral("自动发布到网站上去");
const QString kFtpCheckKey = QStringLiteral("有FTP辅助校验");
const QString kPrivateKey = QStringLiteral("种子设置成私有");
const QString kIntervalKey = QStringLiteral("发布多个种子时间间隔");
const QString kPromoTagKey = QStringLiteral("宣传标识");

// The numeric settings in the order of their keys.
struct NumericSetting {
    const QString& key;
    std::atomic<int> Options::*value;
};
const std::array<NumericSetting, 5> kNumeric = {{
    {kAutoStartKey, &Options::autoStart},
    {kAutoPublishKey, &Options::autoPublish},
    {kFtpCheckKey, &Options::ftpCheck},
    {kPrivateKey, &Options::privateTorrent},
    {kIntervalKey, &Options::publishInterval},
}};

// The table's rows, each its key (Parameter) then its value (SetValue).
TextRowList ConfigRows() { return SelectRows(QStringLiteral("SELECT * FROM config")); }

// Only the first eight rows are examined; a key stored beyond them keeps its default.
constexpr int kRowsExamined = 8;

void Load(Options& options) {
    const TextRowList rows = ConfigRows();
    for (int i = 0; i < kRowsExamined && i < rows.size(); ++i) {
        const TextRow& row = rows.at(i);
        if (row.size() < 2) continue;
        const QString& key = row.at(0);
        bool matched = false;
        for (const NumericSetting& setting : kNumeric) {
            if (key == setting.key) {
                (options.*setting.value) = LeadingInt(row.at(1));
                matched = true;
                break;
            }
        }
        if (!matched && key == kPromoTagKey) options.SetPromoTag(row.at(1));
    }
}

// Every value the table holds, by key.
QHash<QString, QString> StoredValues() {
    QHash<QString, QString> stored;
    for (const TextRow& row : ConfigRows())
        if (row.size() >= 2) stored.insert(row.at(0), row.at(1));
    return stored;
}

// A value stored as it is is not written again: each save is a synchronous commit, and the
// options are saved at every exit, nearly always unchanged.
void SaveOne(const QHash<QString, QString>& stored, const QString& key, const QString& value) {
    const auto held = stored.constFind(key);
    if (held != stored.cend() && *held == value) return;
    const FieldPairList keys = {{QStringLiteral("Parameter"), key}};
    const FieldPairList fields = {{QStringLiteral("Parameter"), key},
                                  {QStringLiteral("SetValue"), value}};
    SaveRecord(fields, kConfigTable, &keys, 0);
}

void Save(const Options& options) {
    const QHash<QString, QString> stored = StoredValues();
    for (const NumericSetting& setting : kNumeric)
        SaveOne(stored, setting.key, QString::number((options.*setting.value).load()));
    SaveOne(stored, kPromoTagKey, options.PromoTag());
}
}  // namespace

void LoadOptions(Options& options) { Load(options); }

void SaveOptions(const Options& options) { Save(options); }
