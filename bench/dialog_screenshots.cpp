// Opens every dialog with sample data and saves a picture of each as it would appear on screen.
// Usage: dialog_screenshots [folder]   (default /tmp); run it on a display (e.g. under xvfb-run).

#include "config/current_config.h"
#include "config/options.h"
#include "gui/dialogs/dialog_context.h"
#include "data/database.h"
#include "data/table_names.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/monitored_folders_dialog.h"
#include "gui/dialogs/global_settings_dialog.h"
#include "gui/dialogs/sortable_list.h"
#include "gui/dialogs/promotion_tag_dialog.h"
#include "gui/dialogs/feature_strings_dialog.h"
#include "gui/dialogs/publication_log_dialog.h"
#include "support/program_path.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Inserts one new row into the given table, pairing each column name with the value at the same
// position, for example "待监控文件夹" with "/srv/ftp/upload".
void Add(const QString& table, const QStringList& columns, const QStringList& values) {
    SaveRecord(MakeFieldPairs(columns, values), table, nullptr, 0);
}

// Fills what the dialogs will read: two monitored folders, twelve publication log rows and two
// feature strings in the database, plus the folders, trackers, node, trigger types and site
// records in config and two options. It must run after OpenDatabase, because Add writes through
// the open database.
void SampleData(const QString& home, Options& options, RunConfig& config) {
    const QStringList folders = {"待监控文件夹", "拷贝另存路径", "过滤字符", "自动上传CID", "复制另存模式"};
    Add(kSeedDirInfTable, folders, {"/srv/ftp/upload", "/srv/bt", "sample|proof", "2", "1"});
    Add(kSeedDirInfTable, folders, {"/srv/ftp/movies", "/srv/bt/movies", "无", "12", "2"});
    const QStringList log = {"种子路径", "文件路径", "已发布", "添加时间", "CID", "网站"};
    // Row i is unpublished ("0") only when i % 3 is 0, so rows 0, 3, 6 and 9 are unpublished. Even
    // rows go to forum.example.org and odd rows to bt.example.com, so the list shows both states
    // and both sites.
    for (int i = 0; i < 12; ++i)
        Add(kPostLogTable, log,
            {QStringLiteral("/srv/torrents/Release.%1.torrent").arg(i),
             QStringLiteral("/srv/bt/Release.%1").arg(i), i % 3 ? "1" : "0",
             QStringLiteral("2026-01-%1 10:00:00").arg(i + 10), "7",
             i % 2 ? "bt.example.com" : "forum.example.org"});
    Add(kIntroductionTable, {"特征字符串", "文件路径"}, {"720p|x264", home + "/intro/720p.ini"});
    Add(kIntroductionTable, {"特征字符串", "文件路径"}, {"1080p", home + "/intro/1080p.ini"});
    config.torrentDir = "/srv/torrents";
    config.copyToDir = "/srv/bt";
    config.promoDir = "/srv/promo";
    config.trackers = {"http://tracker.example.com/announce", "udp://tracker.example.org:6969"};
    config.dhtNodes = {{"router.example.net", 6881}};
    config.triggerTypes = {".rar", ".mkv", ".avi"};
    // Each record has the five colon-separated parts that the global settings row uses for a site.
    config.siteRecords = {"bt.example.com:uploader:~pw~c2VjcmV0:2:7", "forum.example.org:me:~pw~eHl6:3:41"};
    options.publishInterval = 30;
    options.SetPromoTag("[example]");
}

// Shows the window and runs the event loop five times, so layout and pending paints finish before
// grab renders the widget into a pixmap. It then saves that as folder/name.png and prints whether
// saving worked. The window is hidden again before the next dialog is made.
void Save(QWidget& window, const QString& folder, const QString& name) {
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString file = QDir(folder).filePath(name + ".png");
    std::printf("%s: %s\n", qPrintable(file), window.grab().save(file) ? "saved" : "FAILED");
    window.hide();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    // The temporary folder serves as the program folder and holds the database. It is set before
    // the database opens and is removed when main returns.
    QTemporaryDir home;
    SetProgramFolder(home.path());
    // Any result other than 1 means the database did not open, and the program exits with 1.
    if (OpenDatabase(home.filePath(kDatabaseFileName)) != 1) return 1;
    Options options;
    RunConfig config;
    SampleData(home.path(), options, config);
    // make_shared copies config here, so SampleData has to fill config before this line for the
    // dialogs to see the sample values.
    CurrentConfig current(std::make_shared<const RunConfig>(config));
    const DialogContext context{options, current, nullptr, nullptr};

    {
        // Each dialog lives in its own block, so it is destroyed before the next one is built.
        MonitoredFoldersDialog dlg(context);
        Save(dlg, folder, "add_dir2_monitor");
    }
    {
        GlobalSettingsDialog dlg(context);
        Save(dlg, folder, "global_set");
    }
    {
        PublicationLogDialog dlg(context);
        // The list is looked up only after EnsureInitialized. The checks on rows 1 and 2 and the
        // selection of row 2 make the picture show checked and selected rows.
        dlg.EnsureInitialized();
        auto* list = dlg.findChild<SortableList*>("logList");
        list->SetCheck(1, 1);
        list->SetCheck(2, 1);
        list->SelectOnly(2);
        Save(dlg, folder, "view_post_log");
    }
    {
        PromotionTagDialog dlg(options);
        Save(dlg, folder, "set_adreg_dlg");
    }
    {
        FeatureStringsDialog dlg;
        Save(dlg, folder, "set_feature2_ini_path");
    }
    {
        AboutDialog dlg;
        Save(dlg, folder, "about_dlg");
    }
    // Closes the database before home goes out of scope and deletes its folder.
    CloseDatabase();
    return 0;
}
