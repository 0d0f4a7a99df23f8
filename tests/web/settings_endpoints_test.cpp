/*
 * Tests the console's settings endpoints for global settings, sites, monitored folders, feature
 * strings and options. Each change is checked against the stored table rows, read with TableRows,
 * and against the host's SettingsChangedCount. SettingsTest logs in once per test. ExpectRefused
 * records a table and the change count, sends a body that must be refused with 400, and where a
 * message is given checks the error text. It then checks that neither the table nor the count
 * moved. The expected messages are the dialogs' own, so the endpoints apply the same rules as the
 * dialogs.
 */
#include "console_fixture.h"

#include "config/options_store.h"
#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Paths of the five endpoints; sites, folders and features pick their row through a domain, folder
// or feature query parameter.
const QString kSites = QStringLiteral("/api/v1/settings/sites");
const QString kFolders = QStringLiteral("/api/v1/settings/folders");
const QString kFeatures = QStringLiteral("/api/v1/settings/features");
const QString kOptions = QStringLiteral("/api/v1/settings/options");
const QString kGlobal = QStringLiteral("/api/v1/settings/global");

class SettingsTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        client_ = LoggedIn();
    }
    // The client's kept-alive connection would hold the console's Stop until it times out.
    void TearDown() override {
        client_.reset();
        ConsoleTest::TearDown();
    }

    // Sites are stored as one string in the seventh column of the first global settings row;
    // value() gives an empty string when the row or the column is absent.
    QString StoredSites() { return TableRows(kGlobalsetTable).value(0).value(6); }

    // Sends a body that must be refused with `message` and leave `table` as it was.
    void ExpectRefused(const QByteArray& method, const QString& path, const QByteArray& body,
                       const QString& message, const QString& table) {
        // The snapshot is taken before sending, so any partial write before the refusal shows as a
        // difference.
        const auto before = TableRows(table);
        const int changes = host_.SettingsChangedCount();
        const Reply reply = client_->Send(method, path, body);
        EXPECT_EQ(reply.status, 400) << path.toStdString() << " " << body.toStdString();
        // An empty message means only the status and the unchanged state are checked.
        if (!message.isEmpty()) {
            EXPECT_EQ(reply.Json().value("error").toString(), message) << body.toStdString();
        }
        EXPECT_EQ(TableRows(table), before) << body.toStdString();
        EXPECT_EQ(host_.SettingsChangedCount(), changes);
    }

    std::unique_ptr<ConsoleClient> client_;
};
}  // namespace

TEST_F(SettingsTest, GlobalSettingsAreReadAndChangedFieldByField) {
    const QString torrents = sandbox_.File(QStringLiteral("torrents"));
    // Lists are sent as JSON arrays and stored joined with '|'.
    const Reply put = client_->Put(
        kGlobal, {{"torrentDir", torrents},
                  {"copyToDir", sandbox_.File(QStringLiteral("copies"))},
                  {"trackers", QJsonArray{"udp://t1.example:80/announce", "http://t2.example/a"}},
                  {"nodes", QJsonArray{"router.example:6881"}},
                  {"triggerTypes", QJsonArray{"mkv", "avi"}}});
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    EXPECT_EQ(host_.SettingsChangedCount(), 1);
    const QStringList row = TableRows(kGlobalsetTable).value(0);
    // The third column was not sent and stays empty.
    EXPECT_EQ(row.mid(0, 6), (QStringList{torrents, sandbox_.File("copies"), "",
                                          "udp://t1.example:80/announce|http://t2.example/a",
                                          "router.example:6881", "mkv|avi"}));
    // The folders are made as the dialog makes them.
    EXPECT_TRUE(QFileInfo(torrents + "/DownBack").isDir());
    EXPECT_TRUE(QFileInfo(sandbox_.File("copies")).isDir());

    // A field not sent keeps its value; the sites are not touched.
    const FieldPairList everyRow;
    // Writes a site straight into the table, outside the console, to show that a later PUT of
    // global settings leaves it alone; SaveRecord is expected to report one row written.
    ASSERT_EQ(SaveRecord({{"网站信息", "a.example:me:~pw~x:1:0"}}, kGlobalsetTable, &everyRow, 0),
              1);
    ASSERT_EQ(client_->Put(kGlobal, {{"promoDir", "/promo"}}).status, 200);
    const QJsonObject read = client_->Get(kGlobal).Json();
    EXPECT_EQ(read.value("torrentDir").toString(), torrents);
    EXPECT_EQ(read.value("promoDir").toString(), QStringLiteral("/promo"));
    EXPECT_EQ(read.value("triggerTypes").toArray(), (QJsonArray{"mkv", "avi"}));
    EXPECT_EQ(StoredSites(), QStringLiteral("a.example:me:~pw~x:1:0"));
    // The global answer has no sites field, since sites have their own endpoint.
    EXPECT_FALSE(read.contains("sites"));
}

TEST_F(SettingsTest, BadGlobalSettingsChangeNothing) {
    ASSERT_EQ(client_->Put(kGlobal, {{"promoDir", "/promo"}}).status, 200);
    // The dialog's message for a list item that holds the stored form's separator.
    const QString separator = QStringLiteral("每一项中不能包含“|”或换行符！");
    struct Case {
        QByteArray body;
        QString message;
    };
    // Refused: an item holding '|' or a line break, a string where a list is needed, a number
    // inside a list, null for a folder, an unknown field even beside a valid one, a JSON array
    // body and a body that is not JSON.
    const Case cases[] = {
        {R"({"trackers":["a|b"]})", separator},
        {R"({"nodes":["a:1\nb:2"]})", {}},
        {R"({"triggerTypes":"mkv"})", {}},
        {R"({"trackers":[1]})", {}},
        {R"({"torrentDir":null})", {}},
        {R"({"promoDir":"/p","sites":"x"})", {}},
        {R"(["promoDir"])", {}},
        {"not json", {}},
    };
    for (const Case& c : cases) ExpectRefused("PUT", kGlobal, c.body, c.message, kGlobalsetTable);
}

TEST_F(SettingsTest, SitePasswordsAreStoredProtectedAndNeverAnswered) {
    // The password holds ':' and '|', the separators of the stored site string.
    const QString password = QStringLiteral("s1te-pa55:w|rd");
    // The spaces around the domain are trimmed before it is stored and listed.
    const Reply added = client_->Post(kSites, {{"domain", " pt.example.com "},
                                               {"account", "uploader"},
                                               {"password", password},
                                               {"siteType", 3},
                                               {"boardId", 401}});
    ASSERT_EQ(added.status, 201) << added.body.toStdString();
    EXPECT_EQ(host_.SettingsChangedCount(), 1);
    // The listing shows hasPassword in place of the password.
    EXPECT_EQ(added.Json().value("sites").toArray().at(0).toObject(),
              (QJsonObject{{"domain", "pt.example.com"},
                           {"account", "uploader"},
                           {"hasPassword", true},
                           {"siteType", 3},
                           {"boardId", 401},
                           {"usable", true}}));
    EXPECT_FALSE(added.body.contains(password.toUtf8()));
    // Stored form is domain:account:password:siteType:boardId; splitting still gives five fields
    // although the password holds ':', so the protected form contains no ':'.
    const QStringList fields = StoredSites().split(':');
    ASSERT_EQ(fields.size(), 5);
    EXPECT_TRUE(fields.at(2).startsWith(kProtectedMarker));
    EXPECT_EQ(UnprotectPassword(fields.at(2)), password);  // the program can open it

    // A change that does not send the password keeps it; one that does replaces it.
    ASSERT_EQ(client_->Put(kSites + "?domain=pt.example.com", {{"account", "other"}}).status, 200);
    EXPECT_EQ(UnprotectPassword(StoredSites().split(':').at(2)), password);
    EXPECT_EQ(StoredSites().split(':').at(1), QStringLiteral("other"));
    ASSERT_EQ(client_->Put(kSites + "?domain=pt.example.com", {{"password", "new secret"}}).status,
              200);
    EXPECT_EQ(UnprotectPassword(StoredSites().split(':').at(2)), QStringLiteral("new secret"));
    const Reply listed = client_->Get(kSites);
    EXPECT_FALSE(listed.body.contains("new secret"));
    EXPECT_FALSE(listed.body.contains(kProtectedMarker.toUtf8()));
    // One addition and two changes.
    EXPECT_EQ(host_.SettingsChangedCount(), 3);
}

TEST_F(SettingsTest, SitesAreCheckedByTheDialogsRules) {
    // A first site for the duplicates below to collide with.
    ASSERT_EQ(
        client_->Post(kSites, {{"domain", "pt.example.com"}, {"account", "me"}, {"siteType", 1}})
            .status,
        201);
    struct Case {
        QByteArray body;
        QString message;
    };
    const Case cases[] = {
        {R"({"domain":"  ","account":"me","siteType":1})", "网址不能为空"},
        {R"({"domain":"PT.example.com","account":"me","siteType":1})",
         "该网址已经存在，禁止重复添加！"},
        {R"({"domain":"http://pt.example.com","account":"me","siteType":1})",
         "该网址已经存在，禁止重复添加！"},
        {R"({"domain":"b.example:81","account":"me","siteType":1})",
         "网站信息中不能包含“:”或“|”字符！"},
        {R"({"domain":"b.example","account":"a|b","siteType":1})",
         "网站信息中不能包含“:”或“|”字符！"},
        {R"({"domain":"b.example","account":"me"})", {}},
        {R"({"domain":"b.example\nforged log line","account":"me","siteType":1})", {}},
        {R"({"domain":"b.example","account":"me","siteType":"1"})", {}},
        {R"({"domain":"b.example","account":"me","siteType":-1})", {}},
        {R"({"domain":"b.example","account":"me","siteType":1.5})", {}},
        {R"({"domain":"b.example","account":"me","siteType":1,"admin":true})", {}},
    };
    for (const Case& c : cases) ExpectRefused("POST", kSites, c.body, c.message, kGlobalsetTable);
    ExpectRefused("PUT", kSites + "?domain=pt.example.com", R"({"account":"x:y"})",
                  "网站信息中不能包含“:”或“|”字符！", kGlobalsetTable);
    // A change with no fields is refused, and so is a change of the domain itself, the key the
    // query names.
    ExpectRefused("PUT", kSites + "?domain=pt.example.com", "{}", {}, kGlobalsetTable);
    ExpectRefused("PUT", kSites + "?domain=pt.example.com", R"({"domain":"x.example"})", {},
                  kGlobalsetTable);
    // An unknown domain gives 404 for both change and delete; a delete that names no domain gives
    // 400.
    EXPECT_EQ(client_->Put(kSites + "?domain=none.example", {{"account", "x"}}).status, 404);
    EXPECT_EQ(client_->Delete(kSites + "?domain=none.example").status, 404);
    EXPECT_EQ(client_->Delete(kSites).status, 400);
}

TEST_F(SettingsTest, DeletingASiteKeepsTheOthersAsStored) {
    // Two sites stored by hand: one with a scheme and a trailing slash, one with an empty password
    // field.
    ASSERT_EQ(SaveRecord({{"网站信息", "http://a.example/:me:~pw~AAAA:1:0|b.example:you::2:5"}},
                         kGlobalsetTable, nullptr, 0),
              1);
    const QJsonArray before = client_->Get(kSites).Json().value("sites").toArray();
    ASSERT_EQ(before.size(), 2);
    // The listed domain drops the scheme and the slash.
    EXPECT_EQ(before.at(0).toObject().value("domain").toString(), QStringLiteral("a.example"));
    // An empty field makes the program skip the record: the operator is told.
    EXPECT_EQ(before.at(1).toObject().value("usable"), false);
    ASSERT_EQ(client_->Delete(kSites + "?domain=b.example").status, 200);
    // The remaining entry keeps its stored text, scheme and slash included.
    EXPECT_EQ(StoredSites(), QStringLiteral("http://a.example/:me:~pw~AAAA:1:0"));
    // Deleting by the stored text of the domain works.
    ASSERT_EQ(client_->Delete(kSites + "?domain=http://a.example/").status, 200);
    // Deleting the last site leaves the column empty.
    EXPECT_EQ(StoredSites(), QString());
}

TEST_F(SettingsTest, MonitoredFoldersTakeTheDialogsDefaultsAndReplaceByFolder) {
    // The global copyToDir becomes the default copyToPath of a new folder.
    ASSERT_EQ(client_->Put(kGlobal, {{"copyToDir", "/srv/copies"}}).status, 200);
    const Reply added = client_->Put(kFolders, {{"folder", "/up/Movies"}});
    ASSERT_EQ(added.status, 200) << added.body.toStdString();
    // A folder sent alone takes the global copy folder, the default filter, board 123 and copy
    // mode 0.
    EXPECT_EQ(TableRows(kSeedDirInfTable),
              (QList<QStringList>{{"/up/Movies", "/srv/copies", "无", "123", "0"}}));

    // The same folder in another letter case replaces the row.
    ASSERT_EQ(client_
                  ->Put(kFolders, {{"folder", "/UP/movies"},
                                   {"copyToPath", "/x"},
                                   {"filter", "sample|proof"},
                                   {"boardId", 7},
                                   {"copyMode", 2}})
                  .status,
              200);
    // The row keeps the letter case of the newer folder.
    EXPECT_EQ(TableRows(kSeedDirInfTable),
              (QList<QStringList>{{"/UP/movies", "/x", "sample|proof", "7", "2"}}));
    ASSERT_EQ(client_->Put(kFolders, {{"folder", "/up/tv"}}).status, 200);
    const QJsonArray folders = client_->Get(kFolders).Json().value("folders").toArray();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders.at(0).toObject(), (QJsonObject{{"folder", "/UP/movies"},
                                                     {"copyToPath", "/x"},
                                                     {"filter", "sample|proof"},
                                                     {"boardId", 7},
                                                     {"copyMode", 2}}));

    EXPECT_EQ(client_->Delete(kFolders + "?folder=/up/TV").status, 404);  // deleting is exact
    ASSERT_EQ(client_->Delete(kFolders + "?folder=/up/tv").status, 200);
    EXPECT_EQ(TableRows(kSeedDirInfTable).size(), 1);
    // Five changes: the global PUT, three folder PUTs and one delete; the refused delete did not
    // count.
    EXPECT_EQ(host_.SettingsChangedCount(), 5);

    const QString empty = QStringLiteral("输入信息不能为空，请重新填写！");
    // Refused: an empty or blank folder, a blank copyToPath, a copyMode of 3, a string boardId, no
    // folder at all and an unknown field.
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"folder":""})", empty},
        {R"({"folder":"   "})", empty},
        {R"({"folder":"/up/a","copyToPath":"  "})", empty},
        {R"({"folder":"/up/a","copyMode":3})", {}},
        {R"({"folder":"/up/a","boardId":"7"})", {}},
        {R"({"copyToPath":"/x"})", {}},
        {R"({"folder":"/up/a","mode":1})", {}},
    };
    for (const auto& [body, message] : cases)
        ExpectRefused("PUT", kFolders, body, message, kSeedDirInfTable);
}

TEST_F(SettingsTest, FeatureStringsAreLowerCasedAndNeedAnExistingIniFile) {
    // The ini file must exist on disk for a feature to be accepted.
    const QString ini = sandbox_.Write(QStringLiteral("movie.ini"), "1\n");
    ASSERT_EQ(client_->Put(kFeatures, {{"feature", " 720P.BluRay "}, {"iniPath", ini}}).status,
              200);
    // Trimmed and lower-cased, the first feature equals the second, so the second replaces it and
    // one row remains.
    ASSERT_EQ(client_->Put(kFeatures, {{"feature", "720p.bluray"}, {"iniPath", ini}}).status, 200);
    EXPECT_EQ(TableRows(kIntroductionTable), (QList<QStringList>{{"720p.bluray", ini}}));
    EXPECT_EQ(client_->Get(kFeatures).Json().value("features").toArray().size(), 1);

    // Refused: a blank feature, a missing or empty ini path, and a body with no ini path.
    const std::pair<QJsonObject, QString> cases[] = {
        {{{"feature", " "}, {"iniPath", ini}}, "特征字符串不能为空！"},
        {{{"feature", "x"}, {"iniPath", sandbox_.File("missing.ini")}}, "此配置文件路径不存在！"},
        {{{"feature", "x"}, {"iniPath", ""}}, "此配置文件路径不存在！"},
        {{{"feature", "x"}}, {}},
    };
    for (const auto& [body, message] : cases)
        ExpectRefused("PUT", kFeatures, ConsoleClient::Bytes(body), message, kIntroductionTable);

    // Deletion matches the stored lower-cased feature; an unknown one gives 404.
    EXPECT_EQ(client_->Delete(kFeatures + "?feature=none").status, 404);
    ASSERT_EQ(client_->Delete(kFeatures + "?feature=720p.bluray").status, 200);
    EXPECT_TRUE(TableRows(kIntroductionTable).isEmpty());
}

TEST_F(SettingsTest, OptionsChangeTheRunningProgramsObjectAndTheTable) {
    // The test edits the host's live Options object, to show that a PUT changes that same object.
    Options& options = host_.GetOptions();
    // autoStart is set only in memory, yet it comes back true and is stored, so the PUT writes the
    // whole object and not only the fields sent.
    options.autoStart = 1;
    const Reply reply = client_->Put(kOptions, {{"autoPublish", true},
                                                {"privateTorrent", true},
                                                {"publishInterval", 30},
                                                {"promoTag", "  [BT之家]  "}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // Integer flags are answered as JSON booleans and the promo tag is trimmed.
    EXPECT_EQ(reply.Json(), (QJsonObject{{"autoPublish", true},
                                         {"autoStart", true},
                                         {"ftpCheck", false},
                                         {"privateTorrent", true},
                                         {"publishInterval", 30},
                                         {"promoTag", "[BT之家]"}}));
    EXPECT_EQ(options.autoPublish, 1);
    EXPECT_EQ(options.PromoTag(), QStringLiteral("[BT之家]"));
    EXPECT_EQ(host_.SettingsChangedCount(), 1);
    Options stored;
    // Reloads the options from the table, to show that the change was stored and not only applied.
    LoadOptions(stored);
    EXPECT_EQ(stored.autoPublish, 1);
    EXPECT_EQ(stored.autoStart, 1);
    EXPECT_EQ(stored.publishInterval, 30);
    EXPECT_EQ(stored.PromoTag(), QStringLiteral("[BT之家]"));

    const QString interval = QStringLiteral("发布间隔必须是0到86400秒之间的整数！");
    // Refused: a publishInterval outside 0 to 86400, a number where a boolean is needed, an
    // unknown field beside a valid one, and a list given for the tag.
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"publishInterval":-1})", interval},
        {R"({"publishInterval":86401})", interval},
        {R"({"autoPublish":1})", {}},
        {R"({"autoPublish":false,"turbo":true})", {}},
        {R"({"promoTag":["x"]})", {}},
    };
    for (const auto& [body, message] : cases)
        ExpectRefused("PUT", kOptions, body, message, kConfigTable);
    EXPECT_EQ(options.autoPublish, 1);  // the refused bodies changed nothing in the program either
    EXPECT_EQ(client_->Get(kOptions).Json().value("publishInterval").toInt(), 30);
}
