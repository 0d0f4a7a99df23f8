/*
 * Replaces a file's content in one step. mkstemp makes a uniquely named temporary file beside the
 * target; it is filled, synced, closed and then renamed over the target. On any failure the
 * temporary file is removed, and the answer names the step that failed.
 */
#include "web/secret_file.h"

#include "support/system_error_text.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Loops because write may store only part of the bytes. An interrupted call is retried; an error
// or a zero-byte write ends with false.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}
}  // namespace

QString WriteSecretFile(const QString& path, const QByteArray& bytes) {
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // mkstemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return QStringLiteral("cannot create a file beside %1: %2")
            .arg(path, SystemErrorText(errno));
    // The first error is kept: a close failure counts only when writing and syncing succeeded.
    int error = WriteAll(fd, bytes) && ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return QStringLiteral("cannot write %1: %2").arg(path, SystemErrorText(error));
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is saved before unlink, which may overwrite it.
        const int renameError = errno;
        ::unlink(temporary.constData());
        return QStringLiteral("cannot replace %1: %2").arg(path, SystemErrorText(renameError));
    }
    return QString();
}
