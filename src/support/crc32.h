#pragma once

#include <cstddef>
#include <cstdint>

// The common reflected CRC-32 (polynomial 0xEDB88320).
// Builds the table on first use; safe when several threads call it first at the same moment.
void Crc32InitTable();

// Adds `count` bytes to `running` (start with 0xFFFFFFFF). With keepOpen 0 the result is the
// finished (inverted) CRC; otherwise it stays uninverted so that more blocks can follow.
uint32_t Crc32Update(const void* data, size_t count, uint32_t running, int keepOpen);

// The granularity in which whole-file checksums map a file (a multiple of the page size).
size_t Crc32MappingWindow();
