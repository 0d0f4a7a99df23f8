#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` as the whole new content of `path`, readable and writable by the owner only from
// the moment the file exists: a temporary file beside it (made with mode 0600) is written, flushed
// to disk and renamed over `path`, so a reader sees the old content or the new, never a part.
// An empty text on success, else why it failed (the old file is then untouched).
QString WriteSecretFile(const QString& path, const QByteArray& bytes);
