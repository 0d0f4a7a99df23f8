// A .sfv that arrives with an upload: the text reader (UTF-16 with its mark, else the code page)
// and the line rules of ReadSfvFile.

#include "fuzz_targets.h"

#include "pipeline/sfv_check.h"

int FuzzSfvReader(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzFile(QStringLiteral("sfv/input.sfv"), data, size);
    SfvCrcMap map;
    FUZZ_CHECK(ReadSfvFile(path, map) == 1);

    // Every entry is one line's name: a line never holds its line feed, and a name that the
    // readiness check joins to the folder must not carry one either.
    FUZZ_CHECK(map.GetCount() <= static_cast<int>(size));
    for (int i = 0; i < map.GetCount(); ++i) {
        const QString& name = map.KeyAt(i);
        FUZZ_CHECK(!name.contains(QLatin1Char('\n')));
        FUZZ_CHECK(!name.startsWith(QLatin1Char(';')));  // comment lines are skipped whole
    }
    return 0;
}
