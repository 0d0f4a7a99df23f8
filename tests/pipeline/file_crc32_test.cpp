#include "pipeline/file_crc32.h"

#include "common/sandbox.h"
#include "support/crc32.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>

namespace {
TEST(FileCrc32Test, WholeFilesAndFilesThatCannotBeRead) {
    Sandbox box;
    EXPECT_EQ(FileCrc32(box.Write(QStringLiteral("digits"), "123456789")), 0xCBF43926u);
    EXPECT_EQ(FileCrc32(box.Write(QStringLiteral("empty"), "")), 0u);
    EXPECT_EQ(FileCrc32(box.File(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(FileCrc32(box.Path()), 0u);  // a folder
}

// A file longer than one mapped view: the views join up to the CRC of the whole.
TEST(FileCrc32Test, ViewsJoinUpAcrossTheirBoundaries) {
    Sandbox box;
    QByteArray data(static_cast<qsizetype>(Crc32MappingWindow() + 4099), '\0');
    std::mt19937 random(7);
    for (char& byte : data) byte = static_cast<char>(random());
    const QString path = box.Write(QStringLiteral("big.bin"), data);
    EXPECT_EQ(FileCrc32(path), Crc32Update(data.constData(), static_cast<size_t>(data.size()), 0xFFFFFFFFu, 0));
}

// A file cut short under its mapping would end the process with SIGBUS; the read fails instead.
TEST(FileCrc32Test, AFileCutShortUnderItsMappingFailsTheReadWithoutAFault) {
    Sandbox box;
    const QString path = box.Write(QStringLiteral("shrinking.bin"), QByteArray(1 << 16, 'x'));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* view = ::mmap(nullptr, 1 << 16, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(view, MAP_FAILED);
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    uint32_t running = 0xFFFFFFFFu;
    EXPECT_FALSE(CrcOfMappedView(view, 1 << 16, running));
    EXPECT_EQ(running, 0xFFFFFFFFu);
    ::munmap(view, 1 << 16);
    ::close(fd);

    // The guard is gone once the read has ended: an intact view reads normally afterwards.
    const QString digits = box.Write(QStringLiteral("digits"), "123456789");
    EXPECT_EQ(FileCrc32(digits), 0xCBF43926u);
}
}  // namespace
