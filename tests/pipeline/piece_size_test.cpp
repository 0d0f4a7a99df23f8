/*
 * Checks PieceSizeFor at the edges of each step of its rule.
 */
#include "pipeline/piece_size.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr qint64 GiB = 1024 * MiB;

// The piece is 256 KiB up to just below 1.5 GiB, then grows through 512 KiB, 1 MiB and 2 MiB, and
// is capped at 4 MiB from 12 GiB on.
TEST(PieceSizeFor, FollowsTheRuleAcrossItsRange) {
    const struct {
        qint64 total;
        int piece;
    } rows[] = {
        {0, 256 * KiB},
        {1, 256 * KiB},
        {1 * GiB, 256 * KiB},
        {3072 * 512 * KiB - 1, 256 * KiB},  // just below the first step
        {3072 * 512 * KiB, 512 * KiB},
        {3 * GiB, 1 * MiB},
        {10 * GiB, 2 * MiB},
        {12 * GiB, 4 * MiB},
        {100 * GiB, 4 * MiB},
        {8000 * GiB, 4 * MiB},
    };
    for (const auto& row : rows) EXPECT_EQ(PieceSizeFor(row.total), row.piece) << "total " << row.total;
}

}  // namespace
