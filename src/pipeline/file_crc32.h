#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The CRC-32 of a whole file, read through memory-mapped views of Crc32MappingWindow() bytes that
// are released as the walk goes on (memory stays flat for any file size). 0 when the file cannot
// be opened or mapped, is empty, or shrinks while it is read.
uint32_t FileCrc32(const QString& path);

// Adds a mapped view to the open CRC `running`. A file cut short under the mapping would kill the
// process with SIGBUS on the next read; here that read ends the call with false instead.
bool CrcOfMappedView(const void* view, size_t length, uint32_t& running);
