/*
 * Checks HashPieces against reference piece hashes of the plain concatenated content, for several
 * piece sizes and thread counts. It also checks that content changed after ListContentFiles is
 * refused, either by the hashing or by ContentUnchanged afterwards.
 */
#include "pipeline/piece_hasher.h"

#include "common/sandbox.h"
#include "torrent_test_data.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

// Files of awkward sizes, empty ones between them, so that pieces start and end inside files,
// span several of them and end on their borders.
class PieceHasherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files hold 472776 bytes in all, which at 16384-byte pieces makes 29 pieces, the last
        // one 14024 bytes long. The first piece takes f0's single byte and 16383 bytes of f1, so
        // f1's last byte opens the second piece.
        const int sizes[] = {1, 16384, 0, 50000, 7, 0, 300000, 16383, 90001};
        for (int i = 0; i < static_cast<int>(std::size(sizes)); ++i) {
            const QByteArray data = Pattern(sizes[i], i);
            const QString path = box.Write(QStringLiteral("c/f%1").arg(i), data);
            // content holds all the files end to end in listing order, the byte stream the pieces
            // cover.
            content += data;
            std::vector<ContentFile> one;
            QString error;
            // Each file is listed alone and its single entry is kept, so files follows the order
            // of sizes.
            ASSERT_EQ(ListContentFiles(path, one, error), 1);
            files.push_back(one.at(0));
        }
    }

    Sandbox box;
    std::vector<ContentFile> files;
    QByteArray content;
};

TEST_F(PieceHasherTest, EveryThreadCountGivesTheHashesOfTheContent) {
    // Piece sizes of 262144 and 1048576 give two pieces and one piece over 472776 bytes, the last
    // piece shorter than its size.
    const struct {
        int pieceSize, threads;
    } rows[] = {{16384, 1}, {16384, 2}, {16384, 3}, {262144, 2}, {1048576, 2}};
    for (const auto& row : rows) {
        QByteArray hashes;
        QString error;
        ASSERT_EQ(HashPieces(files, row.pieceSize, hashes, error, row.threads), 1) << error.toStdString();
        EXPECT_EQ(hashes, PiecesOf(content, row.pieceSize)) << row.pieceSize << " x" << row.threads;
    }
}

TEST_F(PieceHasherTest, AFileThatChangedAfterListingEndsTheHashing) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(files[6].diskPath));
    const struct {
        const char* label;
        std::function<void()> change;
        int hashResult;
    } rows[] = {
        {"removed", [&] { QFile::remove(path); }, 0},
        {"shortened", [&] { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 1000), 0); }, 0},
        {"replaced", [&] {
             // Same name, size and bytes, but another file: written beside it, then renamed over.
             const QString fresh = box.Write(QStringLiteral("f6.new"), Pattern(300000, 6));
             ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
         }, 0},
        {"grown", [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // f6 is rewritten before each row, since the row before removed, shortened or replaced it.
        box.Write(QStringLiteral("c/f6"), Pattern(300000, 6));
        std::vector<ContentFile> listed;
        QString error;
        ASSERT_EQ(ListContentFiles(box.File(QStringLiteral("c")), listed, error), 1);
        row.change();
        QByteArray hashes;
        // Only growth lets the hashing finish, since the listed length can still be read; removal,
        // shortening and replacement make it fail.
        EXPECT_EQ(HashPieces(listed, 16384, hashes, error, 2), row.hashResult);
        // Whatever the hashing saw, the check after it refuses content that is not as listed.
        EXPECT_EQ(ContentUnchanged(listed, error), 0);
        EXPECT_FALSE(error.isEmpty());
    }
}

}  // namespace
