/*
 * Tests the rules behind the settings dialogs: new sites against those already listed, monitored
 * folders and their defaults, feature strings with their ini files, list items, and the publish
 * interval. MessageOf checks on every call that a result's ok flag matches an empty message, so
 * each expectation compares messages only.
 */
#include "config/settings_validation.h"

#include <gtest/gtest.h>

namespace {
// A valid result carries no message, so comparing with this empty string checks validity.
const QString kValid;  // the empty message of a valid result
const QString kDomainMissing = QStringLiteral("网址不能为空");
const QString kDomainExists = QStringLiteral("该网址已经存在，禁止重复添加！");
const QString kSeparator = QStringLiteral("网站信息中不能包含“:”或“|”字符！");
const QString kEmptyInput = QStringLiteral("输入信息不能为空，请重新填写！");
const QString kFeatureMissing = QStringLiteral("特征字符串不能为空！");
const QString kIniMissing = QStringLiteral("此配置文件路径不存在！");

// The message of a result, empty when valid; checks that ok and message agree.
QString MessageOf(const ValidationResult& result) {
    EXPECT_EQ(result.ok, result.message.isEmpty());
    return result.message;
}

struct SiteCase {
    const char* name;
    SiteFields site;
    QString expected;
};
}  // namespace

TEST(SettingsValidationTest, NewSiteFollowsTheDialogsRules) {
    const QStringList existing = {QStringLiteral("http://pt.example.com:me:~pw~abc:1:0"),
                                  QStringLiteral("Forum.Example.org:me::2:7")};
    const SiteCase cases[] = {
        {"new site", {"new.example.net", "me", "secret:with|separators", "1", "0"}, kValid},
        {"http prefix allowed", {"http://new.example.net", "me", "", "1", "0"}, kValid},
        {"empty domain", {"", "me", "", "1", "0"}, kDomainMissing},
        {"blank domain", {"   ", "me", "", "1", "0"}, kDomainMissing},
        {"same domain", {"pt.example.com", "other", "", "1", "0"}, kDomainExists},
        {"any letter case", {"forum.example.ORG", "x", "", "1", "0"}, kDomainExists},
        {"prefix of a listed one", {"pt.example", "x", "", "1", "0"}, kDomainExists},
        {"listed one with http", {"http://forum.example.org", "x", "", "1", "0"}, kDomainExists},
        {"colon in domain", {"a.com:81", "me", "", "1", "0"}, kSeparator},
        {"bar in account", {"a.com", "m|e", "", "1", "0"}, kSeparator},
        {"colon in type", {"a.com", "me", "", "1:2", "0"}, kSeparator},
        {"bar in board", {"a.com", "me", "", "1", "0|1"}, kSeparator},
    };
    for (const SiteCase& c : cases)
        EXPECT_EQ(MessageOf(ValidateNewSite(c.site, existing)), c.expected) << c.name;
    // A change is not a new site: only the separators count.
    EXPECT_EQ(MessageOf(ValidateSiteFields({"pt.example.com", "me", "", "3", "9"})), kValid);
    EXPECT_EQ(MessageOf(ValidateSiteFields({"pt.example.com", "a:b", "", "3", "9"})), kSeparator);
}

// Only fields with no characters get defaults: folder, filter, board and mode get fixed values and
// the copy-to path takes the one passed; a single space is kept as content and then fails
// validation, which treats blank as empty.
TEST(SettingsValidationTest, MonitoredFolderDefaultsOnlyFillFieldsWithNoCharacters) {
    const MonitoredFolderFields filled =
        WithMonitoredFolderDefaults({"", "", "", "", ""}, QStringLiteral("/srv/copy"));
    EXPECT_EQ(filled.folder, QStringLiteral("c:\\httpd"));
    EXPECT_EQ(filled.copyToPath, QStringLiteral("/srv/copy"));
    EXPECT_EQ(filled.filter, QStringLiteral("无"));
    EXPECT_EQ(filled.boardId, QStringLiteral("123"));
    EXPECT_EQ(filled.copyMode, QStringLiteral("0"));
    EXPECT_EQ(MessageOf(ValidateMonitoredFolder(filled)), kValid);

    const MonitoredFolderFields spaces =
        WithMonitoredFolderDefaults({"/up", " ", "x", "5", "2"}, QStringLiteral("/srv/copy"));
    EXPECT_EQ(spaces.copyToPath, QStringLiteral(" "));
    EXPECT_EQ(MessageOf(ValidateMonitoredFolder(spaces)), kEmptyInput);
}

TEST(SettingsValidationTest, MonitoredFolderNeedsEveryField) {
    const MonitoredFolderFields complete = {"/up", "/copy", "sample", "5", "1"};
    EXPECT_EQ(MessageOf(ValidateMonitoredFolder(complete)), kValid);
    // Pointers to members let one loop blank each field in turn with a space and a tab, starting
    // from the complete set each time.
    for (QString MonitoredFolderFields::*field :
         {&MonitoredFolderFields::folder, &MonitoredFolderFields::copyToPath,
          &MonitoredFolderFields::filter, &MonitoredFolderFields::boardId,
          &MonitoredFolderFields::copyMode}) {
        MonitoredFolderFields fields = complete;
        fields.*field = QStringLiteral(" \t");
        EXPECT_EQ(MessageOf(ValidateMonitoredFolder(fields)), kEmptyInput);
    }
}

TEST(SettingsValidationTest, FeatureStringNeedsTextAndAnExistingFile) {
    QStringList asked;
    // The callback records every path it is asked about, so the test can see what reached the file
    // check.
    const auto exists = [&asked](const QString& path) {
        asked.append(path);
        return path == QStringLiteral("/ini/movie.ini");
    };
    struct Case {
        QString feature, path, expected;
    };
    // Traced: an empty or blank feature gives the feature message even with a good path; the path
    // is trimmed before the look-up; an empty or unknown path gives the ini message.
    const Case cases[] = {
        {"720p", "/ini/movie.ini", kValid},
        {"720p", "  /ini/movie.ini ", kValid},
        {"", "/ini/movie.ini", kFeatureMissing},
        {"  ", "/ini/movie.ini", kFeatureMissing},
        {"720p", "", kIniMissing},
        {"720p", "/ini/other.ini", kIniMissing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf(ValidateFeatureString(c.feature, c.path, exists)), c.expected)
            << c.feature.toStdString() << " " << c.path.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("/ini/movie.ini")));  // trimmed before the look-up
    EXPECT_FALSE(asked.contains(QString()));  // an empty path is refused without a look-up
    // Lower-casing reaches beyond ASCII: Ä becomes ä.
    EXPECT_EQ(NormalisedFeatureString(QStringLiteral("HDTV.ÄB")), QStringLiteral("hdtv.äb"));
}

TEST(SettingsValidationTest, ListItemsMayNotSplitTheStoredText) {
    // A '|', CR or LF in any item is refused, while an empty item, colons and slashes pass.
    EXPECT_EQ(MessageOf(ValidateListItems({"udp://t.example:80/announce", "mkv", ""})), kValid);
    for (const char* bad : {"a|b", "a\nb", "a\rb"})
        EXPECT_FALSE(ValidateListItems({"ok", QString::fromUtf8(bad)}).ok) << bad;
}

TEST(SettingsValidationTest, PublishIntervalIsZeroToOneDay) {
    // Bounds traced: 0 and 86400 pass, while -1 and 86401, one past either end, fail.
    for (int good : {0, 1, 86400}) EXPECT_TRUE(ValidatePublishInterval(good).ok) << good;
    for (int bad : {-1, 86401}) EXPECT_FALSE(ValidatePublishInterval(bad).ok) << bad;
}
