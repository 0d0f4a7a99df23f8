#pragma once

#include <QString>

// Where a file stands in a multi-volume archive set, by its name: "x.part3.rar" (any zero
// padding) follows "x.part1.rar"; "x.r00", "x.r01" … follow "x.rar"; "x.002" follows "x.001".
// One upload of a set is one release: only its first volume starts work, and an event of a later
// volume joins the work of its set.
struct VolumeName {
    bool inSet = false;  // a volume of a set (a lone "x.rar" counts: its set may grow)
    bool first = true;   // the volume that starts the set's work
    QString setKey;      // the same text for every volume of one set: its first volume, unpadded
};

VolumeName DescribeVolume(const QString& path);
