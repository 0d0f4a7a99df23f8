/*
 * Reads a password from a file after checking that the file exists, is a regular file, cannot be
 * read by its group or others, and is at most 64 KiB. Each refusal returns status 0 with a message
 * that names the resolved path.
 */
#include "publish/secret_file.h"

#include "support/program_path.h"

#include <QFile>
#include <QFileInfo>

namespace {
// A password file is a line; anything larger is some other file named by mistake.
constexpr qint64 kLargestSecretFile = 64 * 1024;

SecretFileResult Refused(const QString& message) {
    SecretFileResult result;
    result.message = message;
    return result;
}
}  // namespace

SecretFileResult ReadSecretFile(const QString& path) {
    // A path of only whitespace counts as none; otherwise the trimmed path is the one resolved.
    if (path.trimmed().isEmpty()) return Refused(QStringLiteral("no password file is named"));
    const QString full = ResolveProgramPath(path.trimmed());
    const QFileInfo info(full);
    if (!info.exists()) return Refused(QStringLiteral("password file %1 does not exist").arg(full));
    if (!info.isFile()) return Refused(QStringLiteral("password file %1 is not a file").arg(full));
    const QFile::Permissions open = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Any group or other read bit refuses the file, e.g. mode 0640.
    if (info.permissions() & open) {
        return Refused(QStringLiteral("password file %1 may be read by its group or by others; "
                                      "allow only its owner (chmod 600)")
                           .arg(full));
    }
    if (info.size() > kLargestSecretFile)
        return Refused(QStringLiteral("password file %1 is too large to be a password").arg(full));
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(
            QStringLiteral("password file %1 cannot be read: %2").arg(full, file.errorString()));
    QByteArray bytes = file.readAll();
    // Keeps the text before the first '\n' and drops a trailing '\r', e.g. "pw\r\nrest" gives
    // "pw"; a file with no newline is taken whole.
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd >= 0) bytes.truncate(lineEnd);
    if (bytes.endsWith('\r')) bytes.chop(1);
    SecretFileResult result;
    result.status = 1;
    result.secret = QString::fromUtf8(bytes);
    return result;
}
