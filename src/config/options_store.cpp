#include "config/options_store.h"

#include "data/database.h"
#include "data/table_names.h"
#include "support/leading_int.h"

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

// Only the first eight rows are examined; a key stored beyond them keeps its default.
constexpr int kRowsExamined = 8;

void Load(Options& options) {
    const TextRowList rows = SelectRows(QStringLiteral("SELECT * FROM config"));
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

void SaveOne(const QString& key, const QString& value) {
    const FieldPairList keys = {{QStringLiteral("Parameter"), key}};
    const FieldPairList values = {{QStringLiteral("Parameter"), key},
                                  {QStringLiteral("SetValue"), value}};
    SaveRecord(values, kConfigTable, &keys, 0);
}

void Save(const Options& options) {
    for (const NumericSetting& setting : kNumeric)
        SaveOne(setting.key, QString::number((options.*setting.value).load()));
    SaveOne(kPromoTagKey, options.PromoTag());
}
}  // namespace

void LoadOptions(Options& options) { Load(options); }

void SaveOptions(const Options& options) { Save(options); }
