#include "pipeline/crc32_fast.h"

#include "support/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
TEST(Crc32FastTest, KnownValue) {
    const char text[] = "123456789";
    EXPECT_EQ(Crc32Fast(text, 9, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, 0xCBF43926u);
}

// Every length around the 16- and 64-byte steps of the folding, at every alignment, in one piece
// and split in two, gives the byte table's result.
TEST(Crc32FastTest, EqualsTheByteTableForAnyLengthAlignmentAndSplit) {
    std::mt19937 random(12345);
    std::vector<unsigned char> data(70000);
    for (unsigned char& byte : data) byte = static_cast<unsigned char>(random());
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    for (size_t n : {255u, 256u, 257u, 1023u, 4096u, 65536u, 69983u}) lengths.push_back(n);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t length : lengths) {
            const unsigned char* p = data.data() + offset;
            const uint32_t expected = Crc32Update(p, length, 0xFFFFFFFFu, 1);
            ASSERT_EQ(Crc32Fast(p, length, 0xFFFFFFFFu), expected) << offset << " " << length;
            const size_t cut = length / 3;
            const uint32_t first = Crc32Fast(p, cut, 0xFFFFFFFFu);
            ASSERT_EQ(Crc32Fast(p + cut, length - cut, first), expected) << offset << " " << length;
        }
    }
}
}  // namespace
