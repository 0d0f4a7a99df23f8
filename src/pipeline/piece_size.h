#pragma once

#include <QtGlobal>

// The piece length for content of `totalSize` bytes: the largest power of two not above
// max(totalSize / 3072, 256 KiB), at most 4 MiB.
int PieceSizeFor(qint64 totalSize);
