#pragma once

#include <QString>
#include <QStringList>

// The volumes of the set that `archive` belongs to, first volume first, found by their names:
// "x.part1.rar", "x.part2.rar" … (any zero padding); "x.rar", "x.r00", "x.r01" …; "x.001",
// "x.002" …; any other name is a set of its own. The set ends at the first number with no file;
// empty when its first volume is missing or a volume is missing between two that are there.
QStringList FindVolumeSet(const QString& archive);

// Extracts the whole set that `archive` belongs to into `destination` (created when missing),
// overwriting files there. Entries that would land outside it (an absolute path, a ".." part, a
// link leading out) and special files are refused, each with a log line; the rest is extracted.
// A missing first volume, a damaged or missing later volume, or an entry larger than the free
// space of the destination's disk (which is then not written at all) ends the extraction with a
// log line. Returns 1 when every entry was extracted, 0 when the extraction ended early, -1 when it
// ran to the end but refused entries.
int ExtractArchiveSet(const QString& archive, const QString& destination);

