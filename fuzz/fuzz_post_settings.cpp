// A postsetting.ini that came with a release: the positional lines, the "(" comments, the
// placeholders and the introduction file that line 3 may name.

#include "fuzz_targets.h"

#include "pipeline/post_settings_loader.h"

#include <QFileInfo>

int FuzzPostSettings(const uint8_t* data, size_t size) {
    const QString D = FuzzScratchFolder() + QStringLiteral("/releases/Film");
    const QString ini = WriteFuzzFile(QStringLiteral("releases/Film/postsetting.ini"), data, size);
    LatestPostSettings latest;
    const RunConfig config;
    QString INTRO = QStringLiteral("简介：Film");
    const PostSettings fields = LoadPostSettings(latest, config, INTRO, QStringLiteral("Film"), D);

    FUZZ_CHECK(fields == latest.Get());
    // The release folder's own copy is consumed by the one preparation that reads it.
    FUZZ_CHECK(!QFileInfo::exists(ini));
    FUZZ_CHECK(fields.nfo == D + QStringLiteral("/Film.nfo"));
    FUZZ_CHECK(fields.name != QStringLiteral("中文名称"));
    FUZZ_CHECK(fields.enname != QStringLiteral("englishname"));
    for (int line = 1; line <= PostSettings::kLineCount; ++line) {
        PostSettings copy = fields;
        const QString& value = *copy.FieldOfLine(line);
        // A field is one line, its comment cut off; only an introduction file's text (line 3)
        // spans lines.
        if (line != 3) FUZZ_CHECK(!value.contains(QLatin1Char('\n')));
        if (line != 3) FUZZ_CHECK(!value.contains(QLatin1Char('(')));
    }
    return 0;
}
