#pragma once

#include <cstddef>
#include <cstdint>

// The standard CRC-32 (the one of .sfv files and zlib), computed with carry-less multiplication
// where the processor has it and with the byte table otherwise; every result equals
// Crc32Update's. `running` is the open register (start with 0xFFFFFFFF); the result is open as
// well, so blocks can follow; invert it at the end.
uint32_t Crc32Fast(const void* data, size_t count, uint32_t running);
