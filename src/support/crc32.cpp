/*
 * Computes the standard reflected CRC-32 from a table built once for all threads, and gives the
 * page-aligned window in which whole files are mapped.
 */
#include "support/crc32.h"

#include <unistd.h>

#include <array>
#include <mutex>

namespace {
std::array<uint32_t, 256> table;
size_t mappingWindow = 0;
std::once_flag tableOnce;

void BuildTable() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    // Large views keep the number of mappings small; the page size keeps them aligned.
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pageSize = page > 0 ? static_cast<size_t>(page) : 4096;
    // Rounds 64 MiB down to whole pages: with 4096-byte pages that is 16384 pages, or 67108864
    // bytes.
    mappingWindow = ((64u << 20) / pageSize) * pageSize;
}
}  // namespace

void Crc32InitTable() { std::call_once(tableOnce, BuildTable); }

uint32_t Crc32Update(const void* data, size_t count, uint32_t running, int keepOpen) {
    Crc32InitTable();
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i) running = (running >> 8) ^ table[(running ^ p[i]) & 0xFFu];
    // Finishing inverts the bits; an open value feeds the next call unchanged.
    return keepOpen ? running : running ^ 0xFFFFFFFFu;
}

size_t Crc32MappingWindow() {
    Crc32InitTable();
    return mappingWindow;
}
