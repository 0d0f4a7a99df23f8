/*
 * Checks CopyFolderContents, which merges a source tree into a destination: with true the source
 * stays, with false it is emptied and removed. MakeSource builds a source with a nested folder and
 * a dot file, plus a destination holding one file to be replaced and one to be kept. ExpectPlaced
 * checks that merged result. The last test covers the single-file helpers and CreateFolderPath.
 */
#include "pipeline/folder_copy.h"

#include "common/sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
void MakeSource(const Sandbox& box) {
    box.Write(QStringLiteral("src/a.mkv"), "film");
    box.Write(QStringLiteral("src/Extras/b.txt"), "extra");
    box.Write(QStringLiteral("src/.hidden"), "h");
    box.Write(QStringLiteral("dst/a.mkv"), "older");     // replaced
    box.Write(QStringLiteral("dst/Extras/c.txt"), "kept");  // merged with
}

void ExpectPlaced(const Sandbox& box) {
    EXPECT_EQ(box.Read(QStringLiteral("dst/a.mkv")), "film");
    EXPECT_EQ(box.Read(QStringLiteral("dst/Extras/b.txt")), "extra");
    EXPECT_EQ(box.Read(QStringLiteral("dst/Extras/c.txt")), "kept");
    EXPECT_EQ(box.Read(QStringLiteral("dst/.hidden")), "h");
}

TEST(FolderCopyTest, CopyOverwritesAndMergesAndKeepsTheSource) {
    Sandbox box;
    MakeSource(box);
    EXPECT_TRUE(CopyFolderContents(box.File("src"), box.File("dst"), true));
    ExpectPlaced(box);
    EXPECT_EQ(box.Read(QStringLiteral("src/a.mkv")), "film");
}

TEST(FolderCopyTest, MoveEmptiesAndRemovesTheSource) {
    Sandbox box;
    MakeSource(box);
    EXPECT_TRUE(CopyFolderContents(box.File("src"), box.File("dst"), false));
    ExpectPlaced(box);
    EXPECT_FALSE(QFileInfo::exists(box.File("src")));
}

TEST(FolderCopyTest, MoveAcrossFileSystemsCopiesThenDeletes) {
    Sandbox box;
    // /dev/shm serves as the second file system; the test is skipped when it cannot be used or
    // shares a device with the sandbox.
    QTemporaryDir other(QStringLiteral("/dev/shm/tesspar-XXXXXX"));
    struct stat a, b;
    if (!other.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(box.Path().toUtf8(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    MakeSource(box);
    const QString target = other.filePath(QStringLiteral("release"));
    // Copying dst first means the cross-device move lands on a destination that already exists and
    // must be merged.
    ASSERT_TRUE(CopyFolderContents(box.File("dst"), target, true));  // an existing destination
    EXPECT_TRUE(CopyFolderContents(box.File("src"), target, false));
    QFile film(target + QStringLiteral("/a.mkv"));
    ASSERT_TRUE(film.open(QIODevice::ReadOnly));
    EXPECT_EQ(film.readAll(), "film");
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Extras/b.txt")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Extras/c.txt")));
    EXPECT_FALSE(QFileInfo::exists(box.File("src")));
}

TEST(FolderCopyTest, RefusesADestinationInsideTheSourceOrAMissingSource) {
    Sandbox box;
    MakeSource(box);
    // A destination inside the source is refused, and the source is left intact with nothing
    // created.
    EXPECT_FALSE(CopyFolderContents(box.File("src"), box.File("src/inner"), false));
    EXPECT_EQ(box.Read(QStringLiteral("src/a.mkv")), "film");
    EXPECT_FALSE(QFileInfo::exists(box.File("src/inner")));
    EXPECT_FALSE(CopyFolderContents(box.File("none"), box.File("dst"), true));
}

TEST(FolderCopyTest, SingleFiles) {
    Sandbox box;
    box.Write(QStringLiteral("a"), "new");
    box.Write(QStringLiteral("b"), "old");
    // Refuses an existing target and leaves both files unchanged; CopyFileOverwrite then replaces
    // it.
    EXPECT_FALSE(MoveFileNoReplace(box.File("a"), box.File("b")));  // never over another file
    EXPECT_EQ(box.Read(QStringLiteral("a")), "new");
    EXPECT_EQ(box.Read(QStringLiteral("b")), "old");
    EXPECT_TRUE(CopyFileOverwrite(box.File("a"), box.File("b")));
    EXPECT_EQ(box.Read(QStringLiteral("b")), "new");
    EXPECT_TRUE(MoveFileNoReplace(box.File("a"), box.File("c")));
    EXPECT_FALSE(QFileInfo::exists(box.File("a")));
    EXPECT_EQ(box.Read(QStringLiteral("c")), "new");

    // Creates the intermediate folders and returns 1 again when the path already exists.
    EXPECT_EQ(CreateFolderPath(box.File("x/y/z")), 1);
    EXPECT_TRUE(QFileInfo(box.File("x/y/z")).isDir());
    EXPECT_EQ(CreateFolderPath(box.File("x/y/z")), 1);  // already there
}
}  // namespace
