/*
 * Checks the rules by which folder changes start workers. A case table is fed through
 * HandleFolderChange, and the test compares the items recorded for workers and the log lines
 * against each case. Further tests cover IsTriggerType's suffix match, how type and filter cells
 * are split, ServUCompletedName's rewriting of a completion marker, and a WatchFolder thread that
 * hands an upload on and ends promptly when stopped.
 */
#include "pipeline/folder_watcher.h"

#include "pipeline/directory_changes.h"
#include "pipeline_sandbox.h"
#include "support/split_text.h"

namespace {
// action is the numeric change code passed unchanged to HandleFolderChange; name is relative to
// the monitored folder.
struct Change {
    int action;
    const char* name;
};

// One table row: tag is the promo tag set in the options, filter is the folder's filter cell, and
// ftp turns on the FTP checks.
struct WatcherCase {
    const char* what;
    bool ftp;
    const char* tag;
    const char* filter;
    QStringList types;
    QStringList existing;  // files in the monitored folder before the changes
    QList<Change> changes;
    QStringList started;   // item names handed to workers
    const char* logged;    // a log line that must be there, or nullptr
};

class FolderWatcherTest : public PipelineSandbox {};

TEST_F(FolderWatcherTest, ChangesStartWorkersAsTheRulesSay) {
    const QStringList rar{QStringLiteral(".rar")};
    const QStringList avi{QStringLiteral(".avi")};
    const WatcherCase cases[] = {
        {"added archive", false, "", "", rar, {}, {{1, "a.rar"}}, {"a.rar"}, "isadded or ismodified hadtriggered 1:1 a.rar"},
        {"added in a sub-folder", false, "", "", rar, {}, {{1, "sub/a.rar"}}, {"sub/a.rar"}, nullptr},
        {"other type", false, "", "", rar, {}, {{1, "a.txt"}}, {}, "isadded or ismodified hadtriggered 1:0 a.txt"},
        {"renamed into a type", false, "", "", rar, {}, {{4, "a.tmp"}, {5, "a.rar"}}, {"a.rar"}, nullptr},
        {"renamed between types", false, "", "", rar, {}, {{4, "a.rar"}, {5, "b.rar"}}, {}, nullptr},
        {"old name kept for the thread's life", false, "", "", rar, {}, {{4, "a.rar"}, {1, "x.txt"}, {5, "c.rar"}}, {}, nullptr},
        {"removed", false, "", "", rar, {}, {{2, "a.rar"}}, {}, nullptr},
        {"modified is not handled", false, "", "", rar, {}, {{3, "a.rar"}}, {}, nullptr},
        {"name equal to a type", false, "", "", rar, {}, {{1, ".rar"}}, {}, nullptr},
        {"type in upper case", false, "", "", rar, {}, {{1, "A.RAR"}}, {"A.RAR"}, nullptr},
        {"filter piece", false, "", "sample|abc", rar, {}, {{1, "Movie.Sample.rar"}}, {}, "strstri_ignore:Sample.rar:sample"},
        {"filter misses", false, "", "sample|abc", rar, {}, {{1, "Movie.rar"}}, {"Movie.rar"}, nullptr},
        {"tag marker on the folder", false, "ABC", "", rar, {}, {{1, "Movie[ABC]/a.rar"}}, {}, nullptr},
        {"tag marker in any case", false, "ABC", "", rar, {}, {{1, "Movie[abc]/a.rar"}}, {}, nullptr},
        {"tag marker on the file only", false, "ABC", "", rar, {}, {{1, "Movie[ABC].rar"}}, {"Movie[ABC].rar"}, nullptr},
        {"empty tag marks []", false, "", "", rar, {}, {{1, "x[]/a.rar"}}, {}, nullptr},
        {"ftp: upload name removed", true, "", "", avi, {}, {{2, "x.avi.uploading"}}, {"x.avi"}, "flag1 flag2:1:0"},
        {"ftp: addition alone", true, "", "", avi, {}, {{1, "x.avi"}}, {}, "isadded or ismodified hadtriggered 1:1 x.avi"},
        {"ftp: archive upload removed", true, "", "", rar, {}, {{2, "x.rar.uploading"}}, {"x.rar"}, "flag1 flag2:1:1"},
        {"ftp: archive with its .sfv", true, "", "", rar, {"x.sfv"}, {{2, "x.rar.uploading"}}, {}, nullptr},
        {"ftp: later volume", true, "", "", rar, {}, {{2, "x.part02.rar.uploading"}}, {}, nullptr},
        {"ftp: completion marker", true, "", "", rar, {"Film.part01.rar"}, {{1, "[ServUPlus.Film]-[100%]"}}, {"Film.part01.rar"}, nullptr},
        {"ftp: marker in a sub-folder", true, "", "", rar, {"sub/Film.rar"}, {{1, "sub/[ServUPlus.Film]-[100%]"}}, {"sub/Film.rar"}, nullptr},
        {"ftp: marker without its archive", true, "", "", rar, {}, {{1, "[ServUPlus.Film]-[100%]"}}, {}, nullptr},
        {"no trigger types", false, "", "", {}, {}, {{1, "a.rar"}}, {}, nullptr},
        {"ftp: pure-ftpd's temporary name renamed", true, "", "", rar, {}, {{4, ".pureftpd-upload.6b21.560c.2e37.9fa9"}, {5, "x.part1.rar"}}, {"x.part1.rar"}, nullptr},
        {"ftp: pure-ftpd's temporary name in a sub-folder", true, "", "", avi, {}, {{4, "s/.pureftpd-upload.1.2.3.4"}, {5, "s/x.avi"}}, {"s/x.avi"}, nullptr},
        {"ftp: pure-ftpd's name into another type", true, "", "", avi, {}, {{4, ".pureftpd-upload.1.2.3.4"}, {5, "x.txt"}}, {}, nullptr},
        {"pure-ftpd's temporary name renamed", false, "", "", rar, {}, {{4, ".pureftpd-upload.1.2.3.4"}, {5, "x.rar"}}, {"x.rar"}, nullptr},
        {"a writer's close starts nothing", false, "", "", rar, {}, {{8, "x.rar"}}, {}, nullptr},
    };
    for (const WatcherCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index names its own sub-folder, so files written for one case never affect
        // another.
        const QString sub = QStringLiteral("w%1").arg(&c - cases);
        const QString folder = Dir(sub);
        for (const QString& file : c.existing) box.Write(sub + QLatin1Char('/') + file, "x");
        options.ftpCheck = c.ftp ? 1 : 0;
        options.SetPromoTag(QString::fromUtf8(c.tag));
        config.triggerTypes = c.types;
        // Recorded accumulates across cases, so only the entries after this count belong to the
        // current case.
        const int before = static_cast<int>(Recorded().size());

        MonitoredFolder record;
        record.folder = folder;
        record.copyToPath = QStringLiteral("/copy/root");
        record.filter = QString::fromUtf8(c.filter);
        record.copyMode = 2;
        record.boardId = 9;
        // Carried across one case's changes so that a rename pair can join its old and new names;
        // the "old name kept" case shows that an unrelated change in between does not clear it.
        QString oldName;
        const WatchContext context = Watch();
        for (const Change& change : c.changes)
            HandleFolderChange(context, record, oldName, change.action, QString::fromUtf8(change.name));

        const QList<MonitoredFolder> all = Recorded();
        QStringList started;
        for (qsizetype i = before; i < all.size(); ++i) {
            started << all[i].itemName;
            // Every started item keeps the record's folder, copy path, copy mode and board.
            EXPECT_EQ(all[i].folder, folder);
            EXPECT_EQ(all[i].copyToPath, QStringLiteral("/copy/root"));
            EXPECT_EQ(all[i].copyMode, 2);
            EXPECT_EQ(all[i].boardId, 9);
        }
        EXPECT_EQ(started, c.started);
        if (c.logged) {
            EXPECT_TRUE(LogLines().contains(QString::fromUtf8(c.logged))) << c.logged;
        }
    }
}

TEST_F(FolderWatcherTest, IsTriggerTypeComparesSuffixesLongerThanTheType) {
    config.triggerTypes = {QStringLiteral(".rar"), QStringLiteral(".mkv")};
    const struct {
        const char* name;
        bool trigger;
    } cases[] = {{"a.rar", true}, {"A.MKV", true}, {".rar", false}, {"rar", false},
                 {"a.rar.tmp", false}, {"a.mkvx", false}, {"x.r00", false}};
    // The name must be longer than the type, so ".rar" alone does not trigger, and a type must end
    // the name, so "a.rar.tmp" does not trigger.
    for (const auto& c : cases) EXPECT_EQ(IsTriggerType(config.triggerTypes, QString::fromUtf8(c.name)), c.trigger) << c.name;
}

// Cells of the global settings and of a monitored folder as an operator may leave them: an empty
// cell or an empty piece names nothing, blanks around a piece are not part of it.
TEST_F(FolderWatcherTest, EmptyAndPaddedCellsOfTypesAndFilters) {
    const struct {
        const char* cell;
        const char* triggered;  // which of readme.nfo, notes.txt, a.rar, b.mkv trigger
        const char* ignored;    // which of them the same cell as a filter leaves alone
    } rows[] = {
        {"", "", ""},
        {"|", "", ""},
        {".rar|", "a.rar", "a.rar"},
        {" .mkv", "b.mkv", "b.mkv"},
        {".rar| .mkv |", "a.rar b.mkv", "a.rar b.mkv"},
    };
    const QStringList names = {"readme.nfo", "notes.txt", "a.rar", "b.mkv"};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("cell \"") + row.cell + "\"");
        QStringList items;
        // The rows show that empty pieces name nothing and that blanks around a piece are trimmed.
        SplitText(QString::fromUtf8(row.cell), QStringLiteral("|"), items);
        MonitoredFolder record;
        record.filter = QString::fromUtf8(row.cell);
        QStringList triggered, ignored;
        for (const QString& name : names) {
            if (IsTriggerType(items, name)) triggered << name;
            if (IsIgnoredName(record, QString(), name)) ignored << name;
        }
        EXPECT_EQ(triggered.join(' '), QString::fromUtf8(row.triggered));
        EXPECT_EQ(ignored.join(' '), QString::fromUtf8(row.ignored));
        // True exactly when some piece survives the split; "" and "|" give none.
        EXPECT_EQ(AnyTriggerType(items), *row.triggered != '\0');
    }
}

TEST_F(FolderWatcherTest, ServUCompletedNamePointsAtTheFirstVolumeFound) {
    const QString folder = Dir(QStringLiteral("ftp"));
    box.Write(QStringLiteral("ftp/Film.001"), "x");
    box.Write(QStringLiteral("ftp/Film.part1.rar"), "x");
    box.Write(QStringLiteral("ftp/Show.rar"), "x");
    const struct {
        const char* name;
        bool found;
        const char* rewritten;
    } cases[] = {
        {"[ServUPlus.Film]-[100%]", true, "Film.001.uploading"},  // .001 comes before .part1.rar
        {"x[ServUPlus.Show]-[100%] done", true, "Show.rar.uploading"},
        {"[servuplus.Film]-[100%]", false, nullptr},             // the marker's case matters
        {"[ServUPlus.Film]-[99%]", false, nullptr},
        {"[ServUPlus.Film]-100%", false, nullptr},               // no "]-["
        {"[ServUPlus.None]-[100%]", false, nullptr},
    };
    // When a marker is found, the name is rewritten to the first matching volume with .uploading
    // appended; otherwise it stays as given.
    for (const auto& c : cases) {
        QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(ServUCompletedName(folder, name), c.found) << c.name;
        EXPECT_EQ(name, QString::fromUtf8(c.found ? c.rewritten : c.name)) << c.name;
    }
}

TEST_F(FolderWatcherTest, WatcherHandsAnUploadToAWorkerAndStopsWhenWoken) {
    config.triggerTypes = {QStringLiteral(".rar")};
    MonitoredFolder record;
    record.folder = Dir(QStringLiteral("watched"));
    // jthread passes its stop token to WatchFolder, which returns once a stop is requested.
    std::jthread watcher([this, record](std::stop_token stop) { WatchFolder(Watch(), record, stop); });
    // The watch is set once the thread has opened the folder; keep adding files until one is seen.
    int made = 0;
    ASSERT_TRUE(WaitFor([&] {
        box.Write(QStringLiteral("watched/a%1.rar").arg(made++), "x");
        return !Recorded().isEmpty();
    }));
    EXPECT_TRUE(RecordedNames().first().startsWith(QStringLiteral("a")));
    EXPECT_EQ(Recorded().first().folder, record.folder);
    const auto asked = std::chrono::steady_clock::now();
    // Requesting the stop wakes the watcher; the join finishing within a second shows it does not
    // wait for another change in the folder.
    watcher.request_stop();
    watcher.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
}
}  // namespace
