/*
 * Picks a power-of-two piece length that aims at about 3072 pieces, held between 256 KiB and 4
 * MiB.
 */
#include "pipeline/piece_size.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {
constexpr std::uint64_t kSmallestPiece = 262144;   // 256 KiB
constexpr std::uint64_t kLargestPiece = 4194304;   // 4 MiB
}  // namespace

int PieceSizeFor(qint64 totalSize) {
    const std::uint64_t size = totalSize > 0 ? static_cast<std::uint64_t>(totalSize) : 0;
    // Example: 3 GiB / 3072 = 1 MiB, already a power of two; a size of 0 or less gives 256 KiB.
    const std::uint64_t wanted = std::max<std::uint64_t>(size / 3072, kSmallestPiece);
    return static_cast<int>(std::min(std::bit_floor(wanted), kLargestPiece));
}
