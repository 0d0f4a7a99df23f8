/*
 * Tests start-up. LoadRunSettings reads the Globalset row into the current configuration and
 * chooses between monitoring, the settings dialog and ending the program. The tests also cover the
 * helpers that turn site records, DHT nodes, feature strings and toggles into the run
 * configuration, and the writer of default settings on first start. Hooks stands in for the
 * window: it counts dialog openings and monitoring starts, and it can write a Globalset row from
 * inside the "dialog", as an operator saving settings would.
 */
#include "app/startup_sequence.h"

#include "config/default_global_settings.h"
#include "config/options.h"
#include "config/run_config_loader.h"

#include "app_test_support.h"
#include "common/recording_message_box.h"
#include "support/code_page.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The message start-up must show, under the application caption, when it ends the program instead
// of monitoring.
const QString kRestart =
    QStringLiteral("软件需要重新启动，以使修改的设置生效，请确保配置了种子存放目录等信息！");

// Counts what start-up asks of the window and of monitoring.
struct Hooks {
    int dialogs = 0;
    int monitoring = 0;
    std::function<void()> dialogStores;  // what the "dialog" writes, if anything
    // The lambdas capture this, so the Hooks object must outlive the StartupHooks it returns.
    StartupHooks Make() {
        StartupHooks hooks;
        hooks.openGlobalSet = [this] {
            ++dialogs;
            if (dialogStores) dialogStores();
        };
        hooks.startMonitoring = [this] { ++monitoring; };
        return hooks;
    }
};

TEST(StartupSequence, GlobalsetRowFillsTheRunSettings) {
    DatabaseSandbox box;
    CurrentConfig current;
    ASSERT_TRUE(box.Opened());
    const QString torrents = box.File(QStringLiteral("torrents"));
    QDir().mkpath(torrents);
    const QString stored = ProtectPassword(QStringLiteral("s3cret"));
    ASSERT_TRUE(stored.startsWith(kProtectedMarker));
    const QString sites = QStringList{
        QStringLiteral("http://bbs.a.com//:alice:%1:3:12").arg(stored),  // bare domain, opened
        QStringLiteral("b.com:bob:plain:2:x"),                          // board without number
        QStringLiteral("c.com:carol:pa:ss:1:7"),                        // six parts: skipped
        QStringLiteral("d.com::pw:1:7"),                                // four parts: skipped
        QStringLiteral("bbs.a.com:alice2:pw2:3:13"),                    // repeated domain
    }.join(QLatin1Char('|'));
    // The seven columns in order are the torrent folder, the copy-to folder, the promotion folder,
    // trackers, DHT nodes, trigger types and sites, each list joined with '|'.
    ASSERT_EQ(box.WriteGlobalset({torrents, "/srv/bt", "/srv/promo",
                                  "http://t1/announce|udp://t2:80",
                                  "router.example.org:6881|dht.example.net|[::1]:6882",
                                  ".rar|.mkv", sites}),
              1);

    Hooks hooks;
    // The torrent folder exists, so start-up goes straight to monitoring and never opens the
    // dialog.
    EXPECT_EQ(LoadRunSettings(current, hooks.Make()), StartupOutcome::Monitoring);
    EXPECT_EQ(hooks.dialogs, 0);
    EXPECT_EQ(hooks.monitoring, 1);

    EXPECT_EQ(current.Get()->torrentDir, torrents);
    EXPECT_EQ(current.Get()->copyToDir, "/srv/bt");
    EXPECT_EQ(current.Get()->promoDir, "/srv/promo");
    EXPECT_EQ(current.Get()->trackers, (QStringList{"http://t1/announce", "udp://t2:80"}));
    EXPECT_EQ(current.Get()->triggerTypes, (QStringList{".rar", ".mkv"}));
    // siteRecords keeps all five entries as written, skipped ones included; only sites is filtered
    // and merged by domain.
    EXPECT_EQ(current.Get()->siteRecords.size(), 5);

    // A host without a port gets port 0, and a bracketed IPv6 host keeps its brackets with the
    // port taken after them.
    ASSERT_EQ(current.Get()->dhtNodes.size(), 3);
    EXPECT_EQ(current.Get()->dhtNodes[0].host, "router.example.org");
    EXPECT_EQ(current.Get()->dhtNodes[0].port, 6881);
    EXPECT_EQ(current.Get()->dhtNodes[1].host, "dht.example.net");
    EXPECT_EQ(current.Get()->dhtNodes[1].port, 0);
    EXPECT_EQ(current.Get()->dhtNodes[2].host, "[::1]");
    EXPECT_EQ(current.Get()->dhtNodes[2].port, 6882);

    // sites is keyed by domain in first-seen order. The URL form is cut down to the bare
    // "bbs.a.com", so it shares a key with the later record, and that record's values replace the
    // first while keeping index 0.
    ASSERT_EQ(current.Get()->sites.GetCount(), 2);
    EXPECT_EQ(current.Get()->sites.KeyAt(0), "bbs.a.com");
    EXPECT_EQ(current.Get()->sites.KeyAt(1), "b.com");
    const SiteRecord a = current.Get()->sites.ValueAt(0);
    EXPECT_EQ(a.domain, "bbs.a.com");
    EXPECT_EQ(a.account, "alice2");  // the later record, in the first one's place
    EXPECT_EQ(a.password, "pw2");
    EXPECT_EQ(a.boardId, 13);
    const SiteRecord b = current.Get()->sites.ValueAt(1);
    EXPECT_EQ(b.password, "plain");
    EXPECT_EQ(b.siteType, 2);
    // The board "x" is not a number and becomes 0.
    EXPECT_EQ(b.boardId, 0);
}

TEST(StartupSequence, ProtectedPasswordIsOpened) {
    DatabaseSandbox box;
    RunConfig config;
    // The protected form goes in the password field and is opened back to the plain text, '|'
    // included.
    AppendSites(config, {QStringLiteral("x.org:me:%1:3:1").arg(ProtectPassword(QStringLiteral("pa|ss")))});
    ASSERT_EQ(config.sites.GetCount(), 1);
    EXPECT_EQ(config.sites.ValueAt(0).password, "pa|ss");
}

TEST(StartupSequence, NodeHostIsInTheCodePage) {
    DatabaseSandbox box;
    // With the GBK code page set, node hosts are stored converted by ToCodePage rather than as the
    // original text.
    SetCodePage(QStringLiteral("GBK"));
    RunConfig config;
    AppendDhtNodes(config, {QStringLiteral("节点.example:1")});
    ASSERT_EQ(config.dhtNodes.size(), 1);
    EXPECT_EQ(config.dhtNodes[0].host, ToCodePage(QStringLiteral("节点.example")));
}

TEST(StartupSequence, EmptyGlobalsetAndADialogThatStoresNothing) {
    DatabaseSandbox box;
    CurrentConfig current;
    RecordingMessageBox messages;
    Hooks hooks;
    // An empty Globalset with a dialog that stores nothing gives NotConfigured: the dialog opens
    // once, nothing is loaded and no message is shown.
    EXPECT_EQ(LoadRunSettings(current, hooks.Make()), StartupOutcome::NotConfigured);
    EXPECT_EQ(hooks.dialogs, 1);
    EXPECT_EQ(hooks.monitoring, 0);
    EXPECT_TRUE(current.Get()->torrentDir.isEmpty());
    EXPECT_TRUE(current.Get()->trackers.isEmpty());
    EXPECT_EQ(current.Get()->sites.GetCount(), 0);
    EXPECT_EQ(messages.Count(), 0);
}

TEST(StartupSequence, DialogStoringAnExistingTorrentFolderStartsMonitoring) {
    DatabaseSandbox box;
    CurrentConfig current;
    const QString torrents = box.File(QStringLiteral("t"));
    QDir().mkpath(torrents);
    Hooks hooks;
    // The dialog writes its row between the first, empty read and the next one, so LoadRunSettings
    // must read the row again after the dialog returns.
    hooks.dialogStores = [&] { DatabaseSandbox::WriteGlobalset({torrents, "", "", "", "", "", ""}); };
    EXPECT_EQ(LoadRunSettings(current, hooks.Make()), StartupOutcome::Monitoring);
    EXPECT_EQ(hooks.dialogs, 1);
    EXPECT_EQ(hooks.monitoring, 1);
    // Empty columns give one empty item, as the splitter does for a text without tokens.
    EXPECT_EQ(current.Get()->trackers, QStringList{QString()});
}

TEST(StartupSequence, MissingTorrentFolderOpensTheDialogAndEndsTheProgram) {
    DatabaseSandbox box;
    CurrentConfig current;
    RecordingMessageBox messages;
    ASSERT_EQ(box.WriteGlobalset({box.File("missing"), "", "", "", "", "", ""}), 1);
    Hooks hooks;
    // The stored torrent folder does not exist, so the dialog opens. The program then ends with
    // exactly one restart message instead of monitoring.
    EXPECT_EQ(LoadRunSettings(current, hooks.Make()), StartupOutcome::EndProgram);
    EXPECT_EQ(hooks.dialogs, 1);
    EXPECT_EQ(hooks.monitoring, 0);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.All()[0].text, kRestart);
    EXPECT_EQ(messages.All()[0].caption, AppCaption());
}

TEST(StartupSequence, IntroductionMapInDescendingFeatureOrder) {
    DatabaseSandbox box;
    // The features are inserted in this order, but the map lists its keys in descending byte
    // order. "720p|x264" comes before "720p" because it is longer with the same prefix, and
    // "1080p" comes last.
    for (const char* feature : {"720p", "720p|x264", "1080p"}) {
        const FieldPairList values = {{QStringLiteral("特征字符串"), QString::fromUtf8(feature)},
                                      {QStringLiteral("文件路径"),
                                       QStringLiteral("/ini/") + QString::fromUtf8(feature)}};
        ASSERT_EQ(SaveRecord(values, kIntroductionTable, nullptr, 0), 1);
    }
    RunConfig config;
    LoadFeatureStrings(config);
    EXPECT_EQ(config.featureIni.Keys(), (QStringList{"720p|x264", "720p", "1080p"}));
    EXPECT_EQ(config.featureIni.Value("720p"), "/ini/720p");
}

TEST(StartupSequence, TogglesBecomeZeroOrOne) {
    Options options;
    options.autoPublish = 7;
    options.autoStart = -1;
    options.ftpCheck = 0;
    options.privateTorrent = 1;
    options.publishInterval = 30;
    // Any non-zero toggle, negative ones included, becomes 1, and 0 stays 0. Other fields such as
    // publishInterval are left alone.
    options.NormaliseToggles();
    EXPECT_EQ(options.autoPublish, 1);
    EXPECT_EQ(options.autoStart, 1);
    EXPECT_EQ(options.ftpCheck, 0);
    EXPECT_EQ(options.privateTorrent, 1);
    EXPECT_EQ(options.publishInterval, 30);
}

TEST(DefaultGlobalset, FirstStartWritesFoldersUnderTheProgramFolderOnce) {
    DatabaseSandbox box;
    RecordingMessageBox messages;
    // The first call makes the four folders, writes one Globalset row whose first three columns
    // are the new folders, and shows one message.
    ASSERT_EQ(WriteDefaultGlobalSettings(), 1);
    for (const char* folder : {"torrents", "torrents/DownBack", "bt", "promo"})
        EXPECT_TRUE(QFileInfo(box.File(folder)).isDir()) << folder;
    const TextRowList rows = box.Rows(QStringLiteral("select * from [Globalset]"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0), box.File("torrents"));
    EXPECT_EQ(rows[0].value(1), box.File("bt"));
    EXPECT_EQ(rows[0].value(2), box.File("promo"));
    EXPECT_EQ(messages.Count(), 1);

    // The row now exists, so a second call returns 0, adds no row and shows no further message.
    EXPECT_EQ(WriteDefaultGlobalSettings(), 0);
    EXPECT_EQ(box.Rows(QStringLiteral("select * from [Globalset]")).size(), 1);
    EXPECT_EQ(messages.Count(), 1);
}

}  // namespace
