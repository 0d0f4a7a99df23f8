/*
 * Checks PlaceRelease, which decides where an upload's release goes, copies, moves or extracts it
 * there and fills a plan with its folder, torrent path and name. It also checks ProcessUpload,
 * which runs a whole item on a worker thread. Each case builds its own folders with PrepareCase,
 * which also points the settings at them, and CaseRecord turns them into the record PlaceRelease
 * is given. Worker() must be called after both, since it takes a snapshot of the settings.
 * ProcessUploadTest follows a running worker through the log and the recorded events.
 */
#include "pipeline/place_release.h"

#include "pipeline/file_crc32.h"
#include "pipeline/process_upload.h"
#include "pipeline/promo_files.h"
#include "pipeline_sandbox.h"

#include <QFileInfo>

#include <functional>

namespace {
// Folder of archive fixtures; a file spec "@name" copies its file from here.
const QString kArchives = QStringLiteral(TESSPAR_TEST_FIXTURES "/archives/");

// One row of the placement table: the record's mode, tag and item, the files to make, the expected
// plan values (D as release folder, torrent as file name, NAME as release name), and the paths
// that must or must not exist afterwards.
struct PlacementCase {
    const char* what;
    int mode;
    const char* tag;
    const char* item;         // N
    QStringList files;        // below the monitored folder w; "name=@fixture" copies a fixture
    const char* copyTo;       // below the case's folder; nullptr for none
    const char* D;            // below the case's folder
    const char* torrent;      // file name in the torrent folder
    const char* NAME;
    QStringList present;      // below the case's folder
    QStringList absent;
};

// The three volumes of an old-style set, with folder put before each name so the set can sit in a
// sub-folder.
QStringList OldSet(const QString& folder) {
    return {folder + "Film.rar=@rar4-old-naming/Film.rar", folder + "Film.r00=@rar4-old-naming/Film.r00",
            folder + "Film.r01=@rar4-old-naming/Film.r01"};
}

// Eight volumes, Set.part01.rar to Set.part08.rar; the fixed 0 before the number fits single
// digits only.
QStringList Rar5Set() {
    QStringList files;
    for (int n = 1; n <= 8; ++n)
        files << QStringLiteral("Set.part0%1.rar=@rar5-volumes/Set.part0%1.rar").arg(n);
    return files;
}

// Makes the parent folders first and truncates any older file of that name.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class PlaceReleaseTest : public PipelineSandbox {
protected:
    // Each case gets its own folders: w (monitored), bt (default copy-to), torrents, promo.
    QString PrepareCase(const QString& base, const QStringList& files) {
        // Every placement root lives under base, so cases do not see each other's output.
        config.copyToDir = base + "/bt";
        config.torrentDir = base + "/torrents";
        config.promoDir = base + "/promo";
        // These promotion and settings files are expected to turn up in releases. The settings
        // file sits one level above w, and the hand-given-folder test shows that the one above
        // record.folder is the one the release gets.
        WriteFile(base + "/promo/promo.txt", "promotion");
        QDir().mkpath(config.torrentDir);
        WriteFile(base + "/postsetting.ini", "settings");
        for (const QString& file : files) {
            // A spec is name=content, and section(1) keeps any further '=' inside the content;
            // names may contain sub-folders.
            const QString name = base + "/w/" + file.section('=', 0, 0);
            const QString content = file.section('=', 1);
            if (content.startsWith('@')) {
                QDir().mkpath(QFileInfo(name).path());
                // A fixture that is not there fails the test at once instead of leaving an item
                // that never becomes complete.
                EXPECT_TRUE(QFile::copy(kArchives + content.mid(1), name)) << "fixture " << content.toStdString();
            } else {
                WriteFile(name, content.toUtf8());
            }
        }
        return base + "/w";
    }

    // The record of a case's monitored folder holding `files`, with its item and copy mode, and
    // the promotion tag in force.
    MonitoredFolder CaseRecord(const QString& base, const QStringList& files, const char* item,
                               int mode, const char* tag) {
        // The tag lives in the shared options, so every case sets it, an empty one included, or
        // the previous case's tag would stay in force.
        options.SetPromoTag(QString::fromUtf8(tag));
        MonitoredFolder record;
        record.folder = PrepareCase(base, files);
        // w must exist even when a case gives no files.
        QDir().mkpath(record.folder);
        record.itemName = QString::fromUtf8(item);
        record.copyMode = mode;
        return record;
    }
};

TEST_F(PlaceReleaseTest, CopyModesPlaceTheReleaseAndNameIt) {
    const QString advert = kAdvertFileName;
    const QString html = QStringLiteral("LibarchiveAddingTest.html");
    // The rows show that mode 1 copies and leaves the upload in w, while mode 2 and other modes
    // move it. With a tag, a non-archive in mode 0 or an unknown mode goes beside the item as
    // w/<name>[tag]; everything else goes into the copy root, bt unless the record has its own. An
    // archive is extracted and its volumes stay. The release name drops the extension, so Film.mkv
    // gives Film, while the torrent name keeps it: Film.mkv.torrent.
    const PlacementCase cases[] = {
        {"0, no tag, archive", 0, "", "Film.rar", OldSet(""), nullptr, "bt/Film", "Film.torrent", "Film",
         {"bt/Film/" + html, "bt/Film/" + advert, "bt/Film/promo.txt", "bt/Film/postsetting.ini", "w/Film.rar"}, {}},
        {"0, no tag, other file", 0, "", "Film.mkv", {"Film.mkv=m", "Film.nfo=n"}, nullptr, "bt/Film", "Film.mkv.torrent", "Film",
         {"bt/Film/Film.mkv", "bt/Film/Film.nfo", "bt/Film/" + advert}, {"w/Film.mkv"}},
        {"0, tag, other file beside the item", 0, "ABC", "Film.mkv", {"Film.mkv=m"}, nullptr, "w/Film[ABC]", "Film.mkv[ABC].torrent", "Film",
         {"w/Film[ABC]/Film.mkv", "w/Film[ABC]/" + advert}, {"w/Film.mkv", "bt/Film"}},
        {"0, tag, archive", 0, "ABC", "Film.rar", OldSet(""), nullptr, "bt/Film[ABC]", "Film[ABC].torrent", "Film",
         {"bt/Film[ABC]/" + html}, {}},
        {"1, first volume of a set", 1, "", "Set.part01.rar", Rar5Set(), nullptr, "bt/Set", "Set.torrent", "Set.part01",
         {"bt/Set/home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test"}, {}},
        {"1, other file copied", 1, "", "Film.mkv", {"Film.mkv=m"}, nullptr, "bt/Film", "Film.mkv.torrent", "Film",
         {"bt/Film/Film.mkv", "w/Film.mkv"}, {}},
        {"2, other file moved", 2, "", "Film.mkv", {"Film.mkv=m"}, nullptr, "bt/Film", "Film.mkv.torrent", "Film",
         {"bt/Film/Film.mkv"}, {"w/Film.mkv"}},
        {"2, tag", 2, "ABC", "Film.mkv", {"Film.mkv=m"}, nullptr, "bt/Film[ABC]", "Film.mkv[ABC].torrent", "Film",
         {"bt/Film[ABC]/Film.mkv"}, {"w/Film.mkv"}},
        {"other mode, tag", 7, "ABC", "Film.mkv", {"Film.mkv=m"}, nullptr, "w/Film[ABC]", "Film.mkv[ABC].torrent", "Film",
         {"w/Film[ABC]/Film.mkv"}, {"w/Film.mkv"}},
        {"other mode, no tag", 7, "", "Film.mkv", {"Film.mkv=m"}, nullptr, "bt/Film", "Film.mkv.torrent", "Film",
         {"bt/Film/Film.mkv"}, {"w/Film.mkv"}},
        {"1, sub-folder copied whole", 1, "", "sub/a.avi", {"sub/a.avi=a", "sub/b.txt=b"}, nullptr, "bt/sub", "a.avi.torrent", "a",
         {"bt/sub/a.avi", "bt/sub/b.txt", "w/sub/a.avi"}, {}},
        {"2, sub-folder moved whole", 2, "", "sub/a.avi", {"sub/a.avi=a", "sub/b.txt=b"}, nullptr, "bt/sub", "a.avi.torrent", "a",
         {"bt/sub/a.avi", "bt/sub/b.txt"}, {"w/sub"}},
        {"0, sub-folder is the release", 0, "", "sub/a.avi", {"sub/a.avi=a", "sub/b.txt=b"}, nullptr, "w/sub", "a.avi.torrent", "a",
         {"w/sub/a.avi", "w/sub/" + advert, "w/sub/promo.txt"}, {"bt/sub"}},
        {"0, archive in a sub-folder", 0, "", "sub/Film.rar", OldSet("sub/"), nullptr, "bt/sub", "sub.torrent", "sub",
         {"bt/sub/" + html, "bt/sub/" + advert}, {}},
        {"the folder's own copy-to path", 1, "", "Film.mkv", {"Film.mkv=m"}, "own", "own/Film", "Film.mkv.torrent", "Film",
         {"own/Film/Film.mkv"}, {"bt/Film"}},
        {"a dot in the copy root", 1, "", "Film", {"Film=m"}, "bt.files", "bt.files/Film", "Film.torrent", "Film",
         {"bt.files/Film/Film"}, {}},
        {"a move never replaces a placed file", 2, "", "Film.mkv", {"Film.mkv=new"}, "bt", "bt/Film", "Film.mkv.torrent", "Film",
         {"w/Film.mkv", "bt/Film/Film.mkv"}, {}},
    };
    // Case 16's destination already holds a file before its move, and that file must survive.
    box.Write(QStringLiteral("r16/bt/Film/Film.mkv"), "placed before");
    // An item in a sub-folder takes the whole sub-folder. With a plain file the torrent and name
    // follow the file (a.avi.torrent, a); with an archive they follow the folder (sub.torrent,
    // sub). In mode 0 the sub-folder stays where it is and is itself the release.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's index names its folder, r0 to r16, matching the fixed paths checked after the
        // loop.
        const QString base = box.File(QStringLiteral("r%1").arg(&c - cases));
        MonitoredFolder record = CaseRecord(base, c.files, c.item, c.mode, c.tag);
        // When given, the copy-to path is relative to base; when empty, config.copyToDir (bt)
        // stays in force.
        record.copyToPath = c.copyTo ? base + "/" + c.copyTo : QString();
        ReleasePlan plan;
        ASSERT_EQ(PlaceRelease(Worker(), record, plan), Placement::Placed);
        EXPECT_EQ(plan.releaseDir, base + "/" + c.D);
        EXPECT_EQ(plan.torrentPath, base + "/torrents/" + c.torrent);
        EXPECT_EQ(plan.releaseName, QString::fromUtf8(c.NAME));
        // The introduction is a fixed prefix followed by the release name.
        EXPECT_EQ(plan.introduction, QStringLiteral("简介：") + c.NAME);
        for (const QString& path : c.present) EXPECT_TRUE(QFileInfo::exists(base + "/" + path)) << path.toStdString();
        for (const QString& path : c.absent) EXPECT_FALSE(QFileInfo::exists(base + "/" + path)) << path.toStdString();
    }
    // The move in case 16 left both the file already placed and the upload as they were.
    EXPECT_EQ(box.Read(QStringLiteral("r16/bt/Film/Film.mkv")), "placed before");
    EXPECT_EQ(box.Read(QStringLiteral("r16/w/Film.mkv")), "new");
    // Case 1's log holds the item's full path, the directory flag 0 for a file, and the copy from
    // it to its release folder.
    EXPECT_TRUE(LogLines().contains(QStringLiteral("copyormove_pro:completename:") + box.File("r1/w/Film.mkv")));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("IsDirectory: Film.mkv:") + box.File("r1/w/Film.mkv") + " 0"));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("copyorwinrar:") + box.File("r1/w/Film.mkv") + ":" + box.File("r1/bt/Film")));
}

// A hard stop between moving an upload into its release folder and recording that: the item
// resumed after the restart finds its upload where the move put it and goes on from there. In a
// running program, or where placing copies, an upload that is gone has gone.
TEST_F(PlaceReleaseTest, AnUploadMovedBeforeAHardStopIsPlacedWhenResumed) {
    // left lists the files the stop left in w; placed is where the move had already put the item,
    // nullptr for nowhere; resumed says whether the worker runs as a restart.
    const struct {
        const char* what;
        int mode;
        const char* tag;
        const char* item;
        QStringList left;    // below w: what the stop left in the monitored folder
        const char* placed;  // below the case's folder: the item where the move put it
        bool resumed;
        Placement result;
        const char* D;
    } rows[] = {
        {"0, no tag", 0, "", "Film.mkv", {}, "bt/Film/Film.mkv", true, Placement::Placed, "bt/Film"},
        {"0, tag, beside the item", 0, "ABC", "Film.mkv", {}, "w/Film[ABC]/Film.mkv", true, Placement::Placed, "w/Film[ABC]"},
        {"2, sub-folder half moved", 2, "", "sub/a.avi", {"sub/b.txt=b"}, "bt/sub/a.avi", true, Placement::Placed, "bt/sub"},
        {"in a running program", 2, "", "Film.mkv", {}, "bt/Film/Film.mkv", false, Placement::Vanished, ""},
        {"1 copies: the upload went away", 1, "", "Film.mkv", {}, "bt/Film/Film.mkv", true, Placement::Vanished, ""},
        {"nothing where the move puts it", 2, "", "Film.mkv", {}, nullptr, true, Placement::Vanished, ""},
    };
    // The rows show that only a resumed worker in a moving mode (0 or 2) takes the item from where
    // the move put it. A running program, mode 1, which copies, or an empty destination all give
    // Vanished.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString base = box.File(QStringLiteral("m%1").arg(&row - rows));
        MonitoredFolder record = CaseRecord(base, row.left, row.item, row.mode, row.tag);
        // Writes the item at the place the interrupted move put it.
        if (row.placed) WriteFile(base + "/" + row.placed, "moved whole");
        WorkerContext context = Worker();
        // Only a resumed run looks for the missing upload at its destination, as the
        // running-program row shows.
        context.resumed = row.resumed;
        ReleasePlan plan;
        ASSERT_EQ(PlaceRelease(context, record, plan), row.result);
        const QString item = base + "/w/" + row.item;
        // The "already placed" line appears exactly for the rows that end Placed.
        EXPECT_EQ(LogLines().contains(QStringLiteral("copyormove_pro:already placed:") + item),
                  row.result == Placement::Placed);
        if (row.result != Placement::Placed) continue;
        EXPECT_EQ(plan.releaseDir, base + "/" + row.D);
        QFile placed(base + "/" + row.placed);
        ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
        // The placed file keeps its bytes, so it was taken as it is and not copied again.
        EXPECT_EQ(placed.readAll(), "moved whole");
        // What the stop left behind is moved after it.
        for (const QString& left : row.left)
            EXPECT_TRUE(QFileInfo::exists(plan.releaseDir + "/" + QFileInfo(left.section('=', 0, 0)).fileName()));
    }
}

// A set that cannot be extracted whole (a volume cut short, or the last one missing when the
// uploader gave up) is not a release: nothing of it stays in the copy root and the item ends.
TEST_F(PlaceReleaseTest, ADamagedSetIsNotPlaced) {
    // Both rows are a three-volume set whose last volume is unusable: in one it is a short text
    // file, in the other it does not exist.
    const struct {
        const char* what;
        QStringList files;
    } rows[] = {
        {"last volume cut short", {"Film.part1.rar=@rar4-volumes/Film.part1.rar",
                                   "Film.part2.rar=@rar4-volumes/Film.part2.rar", "Film.part3.rar=short"}},
        {"last volume never came", {"Film.part1.rar=@rar4-volumes/Film.part1.rar",
                                    "Film.part2.rar=@rar4-volumes/Film.part2.rar"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString base = box.File(QStringLiteral("d%1").arg(&row - rows));
        MonitoredFolder record;
        record.folder = PrepareCase(base, row.files);
        record.itemName = QStringLiteral("Film.part1.rar");
        record.copyMode = 1;
        options.ftpCheck = 1;  // the server said the upload ended: no wait
        ReleasePlan plan;
        // The result is Damaged rather than Placed, and no bt/Film folder is left after the failed
        // extraction.
        EXPECT_EQ(PlaceRelease(Worker(), record, plan), Placement::Damaged);
        EXPECT_FALSE(QFileInfo::exists(base + "/bt/Film"));
        EXPECT_GE(CountLogLines(QStringLiteral("ExtractWithWinRAR:failed:") + base + "/w/Film.part1.rar"), 1);
    }
}

TEST_F(PlaceReleaseTest, AFolderGivenByHandIsPublishedInPlace) {
    // Both spellings of the folder, with and without a trailing slash, use the same sandbox paths,
    // so the second runs over what the first left behind.
    for (const char* folder : {"x/Album", "x/Album/"}) {
        SCOPED_TRACE(folder);
        // base is the sandbox itself, so the settings point at the torrents and promo folders in
        // its root.
        const QString base = box.Path();
        PrepareCase(base, {});
        box.Write(QStringLiteral("x/postsetting.ini"), "beside the album");
        box.Write(QStringLiteral("x/Album/01.flac"), "music");
        // Only the folder is set: no item, mode 0 and no copy-to path.
        MonitoredFolder record;
        record.folder = box.File(QString::fromUtf8(folder));
        ReleasePlan plan;
        ASSERT_EQ(PlaceRelease(Worker(), record, plan), Placement::Placed);
        // The release folder is the given path as written, trailing slash included.
        EXPECT_EQ(plan.releaseDir, box.File(QString::fromUtf8(folder)));
        EXPECT_EQ(plan.torrentPath, base + "/torrents/Album.torrent");
        EXPECT_EQ(plan.releaseName, QStringLiteral("Album"));
        // The release holds the settings file from beside the album, not the one in the sandbox
        // root.
        EXPECT_EQ(box.Read(QStringLiteral("x/Album/postsetting.ini")), "beside the album");
        EXPECT_TRUE(QFileInfo::exists(box.File(QStringLiteral("x/Album/") + kAdvertFileName)));
        EXPECT_EQ(box.Read(QStringLiteral("x/Album/promo.txt")), "promotion");
        EXPECT_EQ(box.Read(QStringLiteral("x/Album/01.flac")), "music");
        // The log shows an empty item name and the directory flag 1.
        EXPECT_TRUE(LogLines().contains(QStringLiteral("IsDirectory: :") + box.File("x/Album/") + " 1"));
    }
}

// Runs ProcessUpload on its own thread, so a test can watch the log while the worker waits and can
// stop it.
class ProcessUploadTest : public PlaceReleaseTest {
protected:
    void TearDown() override {
        // The worker is stopped and joined before the base TearDown closes the log files it writes
        // to.
        worker_.request_stop();
        if (worker_.joinable()) worker_.join();
        PlaceReleaseTest::TearDown();
    }
    // Runs the worker on a thread of its own, stopped by StopWorker.
    void StartWorker(const MonitoredFolder& record) {
        // Set before the thread starts, so Running is true from the moment StartWorker returns.
        done_ = false;
        const WorkerContext context = Worker();
        worker_ = std::jthread([this, context, record](std::stop_token stop) {
            WorkerContext own = context;
            // The jthread's own token replaces the sandbox's, so StopWorker is what ends this
            // worker.
            own.stop = stop;
            result_ = ProcessUpload(own, Item(record));
            done_ = true;
        });
    }
    void StopWorker() { worker_.request_stop(); }
    bool Running() const { return !done_; }
    int Result() const { return result_; }

private:
    // True until a worker starts, so Running is false when no worker was started.
    std::atomic<bool> done_{true};
    std::atomic<int> result_{0};
    std::jthread worker_;
};

// The .sfv lists a volume that is still wrong; once it gets the listed content the item goes on.
TEST_F(ProcessUploadTest, WaitsForTheSfvThenPlacesBuildsAndCounts) {
    // a.r01 starts with the wrong bytes, while the .sfv lists the CRC-32 of the real r00 and r01.
    const QString w = PrepareCase(box.Path(), {"a.rar=@rar4-old-naming/Film.rar", "a.r00=@rar4-old-naming/Film.r00",
                                              "a.r01=not yet"});
    // Each CRC is written as eight lowercase hex digits, zero-padded: 0x1a2b3c becomes 001a2b3c.
    const QString sfv = QStringLiteral("; listed\r\na.r00 %1\r\na.r01 %2\r\n")
                            .arg(FileCrc32(kArchives + "rar4-old-naming/Film.r00"), 8, 16, QLatin1Char('0'))
                            .arg(FileCrc32(kArchives + "rar4-old-naming/Film.r01"), 8, 16, QLatin1Char('0'));
    box.Write(QStringLiteral("w/a.sfv"), sfv.toLatin1());
    MonitoredFolder record;
    record.folder = w;
    record.itemName = QStringLiteral("a.rar");
    record.copyMode = 1;
    StartWorker(record);
    // Two comparisons mean the worker has found the set incomplete, paused and checked again.
    ASSERT_TRUE(WaitFor([&] { return CountLogLines(QStringLiteral("compare:")) >= 2; }));
    EXPECT_TRUE(Running());
    EXPECT_EQ(events.torrentsMade, 0);
    EXPECT_GE(CountLogLines(QStringLiteral("WhetherCouldMakeSeed:")), 4);  // probe line and pause line per attempt

    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(w + "/a.r01");
    ASSERT_TRUE(QFile::copy(kArchives + "rar4-old-naming/Film.r01", w + "/a.r01"));
    // Once r01 matches its listed CRC the worker finishes, and mode 1 places the set in bt/a.
    ASSERT_TRUE(WaitFor([&] { return !Running(); }));
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(events.torrentsMade, 1);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("file1.Open(:")));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("CreateSeedAndMagnetUri:") + box.File("bt/a") + " : " +
                                    box.File("torrents/a.torrent")));
}

TEST_F(ProcessUploadTest, AnItemHeldOpenWaitsUntilReleased) {
    const QString w = PrepareCase(box.Path(), {"b.mkv=growing"});
    QFile writer(w + "/b.mkv");
    ASSERT_TRUE(writer.open(QIODevice::Append));
    MonitoredFolder record;
    record.folder = w;
    record.itemName = QStringLiteral("b.mkv");
    StartWorker(record);
    // While the writer holds the file open, each readiness check logs -1.
    ASSERT_TRUE(WaitFor([&] { return CountLogLines(QStringLiteral("WhetherCouldMakeSeed:-1")) >= 2; }));
    EXPECT_TRUE(QFileInfo::exists(w + "/b.mkv"));
    writer.close();
    ASSERT_TRUE(WaitFor([&] { return !Running(); }));
    EXPECT_EQ(events.torrentsMade, 1);
    // Once released, the file is moved into bt/b and made into a torrent.
    EXPECT_TRUE(QFileInfo::exists(box.File("bt/b/b.mkv")));
}

TEST_F(ProcessUploadTest, FtpAssistedModeMakesNoReadinessCheck) {
    // With ftpCheck set, even a file still held open is placed without any readiness check.
    options.ftpCheck = 1;
    const QString w = PrepareCase(box.Path(), {"c.mkv=held"});
    QFile writer(w + "/c.mkv");
    ASSERT_TRUE(writer.open(QIODevice::Append));
    MonitoredFolder record;
    record.folder = w;
    record.itemName = QStringLiteral("c.mkv");
    StartWorker(record);
    ASSERT_TRUE(WaitFor([&] { return !Running(); }));
    EXPECT_EQ(events.torrentsMade, 1);
    EXPECT_EQ(CountLogLines(QStringLiteral("WhetherCouldMakeSeed")), 0);
}

// A stop ends the readiness pause at once; the item is left where it is, at its stage.
TEST_F(ProcessUploadTest, AStopEndsTheWaitOfAnItemThatIsNotReady) {
    const QString w = PrepareCase(box.Path(), {"d.rar=volume"});
    // The listed volume is never made, so the item can never become ready.
    box.Write(QStringLiteral("w/d.sfv"), "d.r00 12345678\r\n");  // never there
    // With a ten-minute pause, only the stop can end the wait within the two seconds allowed
    // below; this is set before StartWorker, which copies waits.
    waits = {std::chrono::milliseconds(0), std::chrono::minutes(10), std::chrono::milliseconds(0)};
    MonitoredFolder record;
    record.folder = w;
    record.itemName = QStringLiteral("d.rar");
    StartWorker(record);
    ASSERT_TRUE(WaitFor([&] { return CountLogLines(QStringLiteral("compare:")) >= 1; }));
    StopWorker();
    ASSERT_TRUE(WaitFor([&] { return !Running(); }, std::chrono::milliseconds(2000)));
    // A stopped worker returns -1 and leaves the item unplaced in w.
    EXPECT_EQ(Result(), -1);
    EXPECT_EQ(events.torrentsMade, 0);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("copyormove_pro:stopped:") + w + "/d.rar"));
    EXPECT_TRUE(QFileInfo::exists(w + "/d.rar"));
}

// An item deleted or renamed away while it waits ends its worker with a log line; one that stays
// unreadable ends after a bounded number of tries.
TEST_F(ProcessUploadTest, AnItemThatGoesAwayOrCannotBeReadEndsItsWorker) {
    // Each row changes the item once its worker is already waiting on it.
    const struct {
        const char* what;
        std::function<void(const QString& item)> change;
        const char* word;
    } rows[] = {
        {"deleted", [](const QString& item) { QFile::remove(item); }, "vanished"},
        {"renamed", [](const QString& item) { QFile::rename(item, item + ".moved"); }, "vanished"},
        // A link to itself cannot be opened (also not by root, whom file modes do not stop).
        {"unreadable",
         [](const QString& item) {
             QFile::remove(item);
             // The link's target is the bare name, which resolves in the link's own folder and so
             // points back at the link.
             QFile::link(QFileInfo(item).fileName(), item);
         },
         "unreadable"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString base = box.File(QString::fromUtf8(row.what));
        const QString w = PrepareCase(base, {"e.mkv=held"});
        QFile writer(w + "/e.mkv");
        ASSERT_TRUE(writer.open(QIODevice::Append));  // still being written
        MonitoredFolder record;
        record.folder = w;
        record.itemName = QStringLiteral("e.mkv");
        StartWorker(record);
        // Waits until the worker has found the held item not ready, so the change happens during
        // its wait.
        ASSERT_TRUE(WaitFor([&] { return CountLogLines(QStringLiteral("WhetherCouldMakeSeed:-1")) >= 1; }));
        // Closed before the change, so only the change keeps the item from being placed.
        writer.close();
        row.change(w + "/e.mkv");
        ASSERT_TRUE(WaitFor([&] { return !Running(); }, std::chrono::milliseconds(5000)));
        // A worker whose item ended without a torrent returns 0, unlike the -1 of a stop.
        EXPECT_EQ(Result(), 0);
        EXPECT_TRUE(LogLines().contains(QStringLiteral("copyormove_pro:%1:").arg(QLatin1String(row.word)) + w + "/e.mkv"));
        // The same word and path are also recorded as the item's end.
        EXPECT_TRUE(events.Ended().contains(QLatin1String(row.word) + QStringLiteral(":") + w + "/e.mkv"));
    }
    EXPECT_EQ(events.torrentsMade, 0);
}
}  // namespace
