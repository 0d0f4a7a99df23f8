// The program's arguments (split at zero bytes; the program's own name first) and the path to
// seed that the positional words make.

#include "fuzz_targets.h"

#include "app/command_line.h"

#include <QDir>

int FuzzCommandLine(const uint8_t* data, size_t size) {
    QStringList arguments{QStringLiteral("tesspar")};
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& piece : bytes.toByteArray().split('\0'))
        arguments.append(QString::fromUtf8(piece));

    const CommandLine line = ParseCommandLine(arguments);
    if (line.once) FUZZ_CHECK(!line.error.isEmpty() || (line.headless && !line.words.isEmpty()));

    QString path = QStringLiteral("stale");
    const int result = GetCommandLinePath(line.words, path);
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 0) {
        FUZZ_CHECK(path.isEmpty());
    } else {
        // Absolute (a running copy that takes it over has another current folder), no quotes.
        FUZZ_CHECK(QDir::isAbsolutePath(path));
        FUZZ_CHECK(!path.contains(QLatin1Char('"')));
    }
    return 0;
}
