#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading magnet.log while the program writes it: UTF-16LE after the mark FF FE, lines ended by
// CR LF. Only whole lines are returned; `next` is the byte offset after the last of them, for the
// next call's `since`, so a line still being written is read whole by a later call.
struct LogTail {
    bool exists = false;
    QStringList lines;
    qint64 next = 0;
    bool restarted =
        false;  // `since` lay beyond the end (the log was emptied): read from the start
};

// Most bytes read by one call; a client keeps polling with `next` to get the rest.
inline constexpr qint64 kLogTailChunk = 1024 * 1024;

// With `since` (an even byte offset from an earlier `next`): the lines written after it. Without:
// the last `lastLines` lines.
LogTail ReadLogTail(const QString& path, std::optional<qint64> since, int lastLines);
