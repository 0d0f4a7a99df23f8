// The maker's change log, as the version check reads it: a UTF-16LE body (marks removed, trimmed)
// searched for its newest version line, and version texts read as numbers. The download itself is
// libcurl's and is left out, so the fuzzer spends its time on the parsing.

#include "fuzz_targets.h"

#include "app/version_check.h"

namespace {
QString FromUtf16Le(const uint8_t* data, size_t size) {
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
    return text;
}
}  // namespace

int FuzzVersionLog(const uint8_t* data, size_t size) {
    QString log = FromUtf16Le(data, size);
    log.remove(QChar(0xFEFF));
    log = log.trimmed();

    QString entry;
    const int newest = NewestVersion(log, entry);
    // A newest version is one above 2000 on a line that is not the first, and its entry is that
    // line with everything after it.
    FUZZ_CHECK(newest == 0 || newest > 2000);
    if (newest == 0) {
        FUZZ_CHECK(entry.isEmpty());
    } else {
        FUZZ_CHECK(entry.startsWith(QLatin1Char('\n')));
        FUZZ_CHECK(log.endsWith(entry));
        FUZZ_CHECK(VersionNumber(entry) == newest);
    }
    // The program's own version against the first line, as the check compares them.
    const QString firstLine = log.section(QLatin1Char('\n'), 0, 0);
    (void)VersionNumber(firstLine);
    return 0;
}
