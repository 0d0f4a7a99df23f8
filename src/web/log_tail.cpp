#include "web/log_tail.h"

#include <QFile>

namespace {
const QByteArray kMark("\xFF\xFE", 2);

QString Decode(const QByteArray& bytes) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                              bytes.size() / 2);
}

// The byte length of `bytes` up to and including its last line feed (at an even offset: the
// UTF-16 unit 0x000A); 0 when it holds none.
qint64 WholeLinesLength(const QByteArray& bytes) {
    for (qint64 at = (bytes.size() & ~qint64(1)) - 2; at >= 0; at -= 2) {
        if (bytes[at] == '\n' && bytes[at + 1] == '\0') return at + 2;
    }
    return 0;
}

QStringList LinesOf(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();  // what follows the last line feed: nothing, or a line not yet ended
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}
}  // namespace

LogTail ReadLogTail(const QString& path, std::optional<qint64> since, int lastLines) {
    LogTail tail;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return tail;
    tail.exists = true;
    const qint64 size = file.size();
    const qint64 start = file.read(2) == kMark ? 2 : 0;

    qint64 from = 0;
    if (since) {
        from = std::max(*since, start);
        if (from > size) {
            tail.restarted = true;
            from = start;
        }
    } else {
        // The window starts at an even distance from the mark so that it cuts between units.
        from = std::max(start, size - kLogTailChunk);
        from -= (from - start) % 2;
    }
    if (!file.seek(from)) return tail;
    QByteArray bytes = file.read(std::min(kLogTailChunk, size - from));
    const qint64 whole = WholeLinesLength(bytes);
    // A single line longer than the chunk would never end: it is handed out in pieces.
    const bool piece = whole == 0 && bytes.size() == kLogTailChunk;
    bytes.truncate(piece ? bytes.size() : whole);
    tail.next = from + bytes.size();
    if (since) {
        tail.lines = piece ? QStringList{Decode(bytes)} : LinesOf(Decode(bytes));
        return tail;
    }
    QStringList lines = LinesOf(Decode(bytes));
    // A window that does not begin at the start of the log begins inside a line.
    if (from > start && !lines.isEmpty()) lines.removeFirst();
    if (lines.size() > lastLines) lines = lines.mid(lines.size() - lastLines);
    tail.lines = lines;
    return tail;
}
