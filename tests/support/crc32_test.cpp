#include "support/crc32.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// First in this file, so that it is the first use of the table in the test program.
// Every thread's first call may be the one that builds the table; all must see it complete.
TEST(Crc32Test, ThreadsThatStartTogetherAllGetTheRightValue) {
    std::vector<uint32_t> results(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            Crc32InitTable();
            results[i] = Crc32Update("123456789", 9, 0xFFFFFFFFu, 0);
        });
    for (std::thread& t : threads) t.join();
    for (uint32_t r : results) EXPECT_EQ(r, 0xCBF43926u);
    EXPECT_GT(Crc32MappingWindow(), 0u);
    EXPECT_EQ(Crc32MappingWindow() % 4096, 0u);
}

TEST(Crc32Test, CheckValueOfTheStandardString) {
    EXPECT_EQ(Crc32Update("123456789", 9, 0xFFFFFFFFu, 0), 0xCBF43926u);
    EXPECT_EQ(Crc32Update("", 0, 0xFFFFFFFFu, 0), 0u);
}

TEST(Crc32Test, KeepOpenLetsBlocksFollowEachOther) {
    uint32_t running = Crc32Update("1234", 4, 0xFFFFFFFFu, 1);
    running = Crc32Update("56789", 5, running, 1);
    EXPECT_EQ(running ^ 0xFFFFFFFFu, 0xCBF43926u);
}

// The expected values were computed with another implementation (zlib's crc32) over these files.
TEST(Crc32Test, FileInBlocksMatchesAnIndependentlyComputedValue) {
    struct Case {
        const char* file;
        uint32_t crc;
    };
    const Case cases[] = {
        {"/archives/rar4-volumes/Film.part1.rar", 0xA9B798C3u},
        {"/archives/rar5-volumes/Set.part01.rar", 0x7973AE85u},
    };
    for (const Case& c : cases) {
        QFile file(QStringLiteral(TESSPAR_TEST_FIXTURES) + QString::fromLatin1(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        uint32_t running = 0xFFFFFFFFu;
        while (!file.atEnd()) {
            const QByteArray block = file.read(4093);  // odd size: blocks end mid-word
            running = Crc32Update(block.constData(), block.size(), running, 1);
        }
        EXPECT_EQ(running ^ 0xFFFFFFFFu, c.crc) << c.file;
    }
}
