/*
 * Classifies a path, by its name alone, as a volume of a multi-volume archive set and derives the
 * key shared by the set. The patterns are tried in a fixed order, and the first one that matches
 * decides.
 */
#include "pipeline/volume_set.h"

#include <QRegularExpression>

VolumeName DescribeVolume(const QString& path) {
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression oldFirst(QStringLiteral("^(.*)\\.(rar)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression oldLater(QStringLiteral("^(.*)\\.([r-z])\\d\\d$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression split(QStringLiteral("^(.*)\\.(\\d{3})$"));
    VolumeName volume;
    // The .partN form is tested before plain .rar, so x.part3.rar is not taken as the first volume
    // of its own set. For example, x.part003.rar gives first false and key x.part1.rar.
    if (const auto m = part.match(path); m.hasMatch()) {
        volume.inSet = true;
        volume.first = m.captured(2).toInt() == 1;
        volume.setKey = m.captured(1) + QLatin1Char('1') + m.captured(3);
    } else if (const auto m = oldFirst.match(path); m.hasMatch()) {
        volume.inSet = true;
        volume.setKey = path;
    } else if (const auto m = oldLater.match(path); m.hasMatch()) {
        volume.inSet = true;
        volume.first = false;
        // The first volume's extension takes the case of the later one's letter.
        volume.setKey = m.captured(1) + (m.captured(2).at(0).isUpper() ? QStringLiteral(".RAR")
                                                                      : QStringLiteral(".rar"));
    } else if (const auto m = split.match(path); m.hasMatch()) {
        volume.inSet = true;
        // Only "001" is first: x.002 gets the key x.001 with first false.
        volume.first = m.captured(2) == QStringLiteral("001");
        volume.setKey = m.captured(1) + QStringLiteral(".001");
    } else {
        // Outside any set the key is the path, and inSet and first keep their defaults, false and
        // true.
        volume.setKey = path;
    }
    return volume;
}
