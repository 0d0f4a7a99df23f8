#include "config/settings_validation.h"

namespace {
const QString kHttp = QStringLiteral("http://");

const QString kDomainMissing = QStringLiteral("网址不能为空");
const QString kDomainExists = QStringLiteral("该网址已经存在，禁止重复添加！");
const QString kSiteSeparator = QStringLiteral("网站信息中不能包含“:”或“|”字符！");
const QString kEmptyInput = QStringLiteral("输入信息不能为空，请重新填写！");
const QString kFeatureMissing = QStringLiteral("特征字符串不能为空！");
const QString kIniMissing = QStringLiteral("此配置文件路径不存在！");
const QString kListItemSeparator = QStringLiteral("每一项中不能包含“|”或换行符！");
const QString kIntervalRange = QStringLiteral("发布间隔必须是0到86400秒之间的整数！");

// One day in seconds, the upper bound for the publish interval.
constexpr int kLongestInterval = 86400;

// The reader drops every "http://" before it splits a record at ":".
QString WithoutHttp(const QString& text) {
    QString stripped = text;
    stripped.remove(kHttp);
    return stripped;
}

// A colon or bar in a field would shift or split the stored record
// "domain:account:password:type:board".
bool HoldsSeparator(const QString& field) {
    return field.contains(QLatin1Char(':')) || field.contains(QLatin1Char('|'));
}
}  // namespace

ValidationResult ValidateSiteFields(const SiteFields& site) {
    if (HoldsSeparator(WithoutHttp(site.domain)) || HoldsSeparator(site.account) ||
        HoldsSeparator(site.siteType) || HoldsSeparator(site.boardId))
        return ValidationResult::Invalid(kSiteSeparator);
    return ValidationResult::Valid();
}

ValidationResult ValidateNewSite(const SiteFields& site, const QStringList& existingRecords) {
    // The order fixes which message is shown: a missing domain first, then a duplicate, then a
    // separator.
    if (site.domain.trimmed().isEmpty()) return ValidationResult::Invalid(kDomainMissing);
    // The dialog looks the domain up in its list, which shows each record without "http://",
    // by prefix and in any letter case. The domain is compared without "http://" too, so that
    // "http://a.com" is found where "a.com" is listed.
    const QString domain = WithoutHttp(site.domain);
    for (const QString& record : existingRecords) {
        // A new "a.com" is refused when "A.COM.cn:u:p:1:2" is stored, since the match is by prefix
        // and ignores case.
        if (WithoutHttp(record).startsWith(domain, Qt::CaseInsensitive))
            return ValidationResult::Invalid(kDomainExists);
    }
    return ValidateSiteFields(site);
}

MonitoredFolderFields WithMonitoredFolderDefaults(MonitoredFolderFields fields,
                                                  const QString& defaultCopyTo) {
    // Only a field with no characters at all takes its default; spaces reach the empty check.
    const std::pair<QString*, QString> defaults[] = {
        {&fields.folder, QStringLiteral("c:\\httpd")}, {&fields.copyToPath, defaultCopyTo},
        {&fields.filter, QStringLiteral("无")},        {&fields.boardId, QStringLiteral("123")},
        {&fields.copyMode, QStringLiteral("0")},
    };
    for (const auto& [field, value] : defaults) {
        // E.g. an empty filter becomes "无", which the loader later reads back as no filter.
        if (field->isEmpty()) *field = value;
    }
    return fields;
}

ValidationResult ValidateMonitoredFolder(const MonitoredFolderFields& fields) {
    for (const QString* field :
         {&fields.folder, &fields.copyToPath, &fields.filter, &fields.boardId, &fields.copyMode}) {
        // A field of only spaces passes the defaults untouched and is refused here.
        if (field->trimmed().isEmpty()) return ValidationResult::Invalid(kEmptyInput);
    }
    return ValidationResult::Valid();
}

// Only the letter case changes; surrounding spaces are kept.
QString NormalisedFeatureString(const QString& feature) { return feature.toLower(); }

ValidationResult ValidateFeatureString(const QString& feature, const QString& iniPath,
                                       const std::function<bool(const QString&)>& fileExists) {
    if (feature.trimmed().isEmpty()) return ValidationResult::Invalid(kFeatureMissing);
    const QString path = iniPath.trimmed();
    // An empty path is refused without asking fileExists, and a padded path is looked up without
    // its spaces.
    if (path.isEmpty() || !fileExists(path)) return ValidationResult::Invalid(kIniMissing);
    return ValidationResult::Valid();
}

ValidationResult ValidateListItems(const QStringList& items) {
    for (const QString& item : items) {
        // "\r" is refused as well as "\n", so an item ending in a Windows line break fails.
        if (item.contains(QLatin1Char('|')) || item.contains(QLatin1Char('\n')) ||
            item.contains(QLatin1Char('\r')))
            return ValidationResult::Invalid(kListItemSeparator);
    }
    return ValidationResult::Valid();
}

ValidationResult ValidatePublishInterval(int seconds) {
    // Both bounds are inclusive: 0 and 86400 pass, -1 and 86401 fail.
    if (seconds < 0 || seconds > kLongestInterval) return ValidationResult::Invalid(kIntervalRange);
    return ValidationResult::Valid();
}
