#include "pipeline/make_torrent_from_path.h"

#include "recording_pipeline_events.h"
#include "pipeline/promo_files.h"
#include "pipeline_sandbox.h"

#include <QFileInfo>

namespace {
class MakeFileToTorrentTest : public PipelineSandbox {};

TEST_F(MakeFileToTorrentTest, FolderFileAndMissingPath) {
    RecordWorkers();
    box.Write(QStringLiteral("x/Album/01.flac"), "music");
    box.Write(QStringLiteral("x/Film.mkv"), "film");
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
        const qsizetype before = Recorded().size();
        const QString path = box.File(QString::fromUtf8(c.path));
        MakeTorrentFromPath(path);
        EXPECT_EQ(LogLines().filter(QStringLiteral("MakeFile2Torrent(1):") + path).size(), 1);
        if (!c.folder) {
            EXPECT_EQ(Recorded().size(), before);
            continue;
        }
        ASSERT_EQ(Recorded().size(), before + 1);
        const MonitoredFolder record = Recorded().last();
        EXPECT_EQ(record.folder, box.File(QString::fromUtf8(c.folder)));
        EXPECT_EQ(record.itemName, QString::fromUtf8(c.item));
        EXPECT_TRUE(record.copyToPath.isEmpty());
        EXPECT_TRUE(record.filter.isEmpty());
        EXPECT_EQ(record.copyMode, 0);
        EXPECT_EQ(record.boardId, LastFolderBoardId());
        EXPECT_TRUE(LogLines().last().startsWith(box.File(QString::fromUtf8(c.logged))))
            << LogLines().last().toStdString();
    }
    MakeTorrentFromPath(QString());  // nothing to open
    EXPECT_EQ(Recorded().size(), 3);
}

// A chosen folder runs through a real worker: published in place, counted once.
TEST_F(MakeFileToTorrentTest, AChosenFolderIsPublishedInPlace) {
    FakeMainWindow window;
    g_mainWindow = &window;
    g_torrentDir = Dir(QStringLiteral("torrents"));
    box.Write(QStringLiteral("x/Album/01.flac"), "music");
    MakeTorrentFromPath(box.File(QStringLiteral("x/Album")));
    WaitForWorkers();
    EXPECT_EQ(window.torrentsMade, 1);
    EXPECT_TRUE(QFileInfo::exists(box.File(QStringLiteral("x/Album/") + kAdvertFileName)));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("CreateSeedAndMagnetUri:") + box.File("x/Album") + " : " +
                                    box.File("torrents/Album.torrent")));
    g_mainWindow = nullptr;
}
}  // namespace
