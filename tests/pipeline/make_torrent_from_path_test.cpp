/*
 * Checks how MakeTorrentFromPath turns a path chosen by hand into a monitored-folder record, and
 * that such a record goes through ProcessUpload to a finished torrent.
 */
#include "pipeline/make_torrent_from_path.h"

#include "pipeline/process_upload.h"
#include "pipeline/promo_files.h"
#include "pipeline_sandbox.h"

#include <QFileInfo>

namespace {
class MakeFileToTorrentTest : public PipelineSandbox {};

TEST_F(MakeFileToTorrentTest, FolderFileAndMissingPath) {
    box.Write(QStringLiteral("x/Album/01.flac"), "music");
    box.Write(QStringLiteral("x/Film.mkv"), "film");
    // A folder becomes the record's folder with an empty item name, trailing slash kept; a file is
    // split into its parent folder and its name; a missing file gives nothing. logged is what the
    // last log line must start with: the folder, a colon, the item, then a space.
    const struct {
        const char* path;
        const char* folder;  // nullptr: nothing started
        const char* item;
        const char* logged;
    } cases[] = {
        {"x/Album", "x/Album", "", "x/Album: "},
        {"x/Album/", "x/Album/", "", "x/Album/: "},
        {"x/Film.mkv", "x", "Film.mkv", "x:Film.mkv "},
        {"x/missing.mkv", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = box.File(QString::fromUtf8(c.path));
        const std::optional<MonitoredFolder> item = MakeTorrentFromPath(path, 6);
        // Each call writes exactly one entry line, the missing path included; the log grows across
        // cases, so the count covers every line written so far.
        EXPECT_EQ(LogLines().filter(QStringLiteral("MakeFile2Torrent(1):") + path).size(), 1);
        if (!c.folder) {
            EXPECT_FALSE(item);
            continue;
        }
        ASSERT_TRUE(item);
        const MonitoredFolder record = *item;
        EXPECT_EQ(record.folder, box.File(QString::fromUtf8(c.folder)));
        EXPECT_EQ(record.itemName, QString::fromUtf8(c.item));
        EXPECT_TRUE(record.copyToPath.isEmpty());
        EXPECT_TRUE(record.filter.isEmpty());
        EXPECT_EQ(record.copyMode, 0);
        // The board given is carried into the record, while the copy settings stay empty and the
        // mode stays 0.
        EXPECT_EQ(record.boardId, 6);
        EXPECT_TRUE(LogLines().last().startsWith(box.File(QString::fromUtf8(c.logged))))
            << LogLines().last().toStdString();
    }
    EXPECT_FALSE(MakeTorrentFromPath(QString(), 6));  // nothing to open
}

// A chosen folder runs through a real worker: published in place, counted once.
TEST_F(MakeFileToTorrentTest, AChosenFolderIsPublishedInPlace) {
    config.torrentDir = Dir(QStringLiteral("torrents"));
    box.Write(QStringLiteral("x/Album/01.flac"), "music");
    const std::optional<MonitoredFolder> item = MakeTorrentFromPath(box.File(QStringLiteral("x/Album")), 0);
    ASSERT_TRUE(item);
    // The worker counts one torrent, writes the advert file inside the chosen folder and names the
    // torrent after that folder.
    EXPECT_EQ(ProcessUpload(Worker(), Item(*item)), 1);
    EXPECT_EQ(events.torrentsMade, 1);
    EXPECT_TRUE(QFileInfo::exists(box.File(QStringLiteral("x/Album/") + kAdvertFileName)));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("CreateSeedAndMagnetUri:") + box.File("x/Album") + " : " +
                                    box.File("torrents/Album.torrent")));
}
}  // namespace
