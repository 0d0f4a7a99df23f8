#pragma once

#include "pipeline/file_crc32.h"
#include "support/ordered_map.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <stop_token>

// The files a .sfv lists, in its order, with their expected CRC-32.
using SfvCrcMap = OrderedMap<uint32_t>;

// The .sfv companion of the item C (C without its extension and without a volume number
// ".partN", plus ".sfv"), looked up after the short wait that lets an uploader finish writing it;
// empty when there is none. The wait ends early on a stop request.
QString FindSfvFile(const QString& C, std::stop_token stop, std::chrono::milliseconds wait);

// Reads a .sfv (UTF-16 with its mark, else the code page) into `map`: every line that is not empty
// and does not start with ";", split at its last space into name and hexadecimal CRC. Returns 1
// when the file was opened.
int ReadSfvFile(const QString& sfvPath, SfvCrcMap& map);

// The value of a hexadecimal text as the C library's wcstoul reads it with base 16 into a 32-bit
// unsigned long: leading blanks, a sign and "0x" allowed, reading stops at the first other
// character, no digits give 0, too large a value gives 0xFFFFFFFF.
uint32_t SfvHexValue(const QString& text);

enum class Readiness {
    Complete,    // the writer is done and every listed file has its CRC
    NotYet,      // still being written, or a listed file is missing or differs
    Missing,     // the item itself is gone (deleted, or renamed away)
    Unreadable,  // the item exists but cannot be opened (no access, an input/output error)
};

// One readiness attempt for the item C: its writer must be done, then every file of `map` (beside
// C) must have its listed CRC. Verified entries leave the map, so a later attempt does not hash
// them again.
Readiness IsUploadComplete(const QString& C, SfvCrcMap& map);
// The second half of IsUploadComplete: every file of `map` beside C has its listed CRC.
Readiness CheckSfvList(const QString& C, SfvCrcMap& map);
