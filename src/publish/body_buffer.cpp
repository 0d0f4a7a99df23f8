/*
 * Appends to the capped body and reads a file's head into it.
 */
#include "publish/body_buffer.h"

#include <QFile>

namespace {
constexpr qint64 kFileReadLimit = 2097152;
}

bool BodyBuffer::Append(QByteArrayView bytes) {
    // For example, with 100 bytes of room and 150 offered, 100 are kept and the body is marked
    // cut.
    const qsizetype fits = std::min(bytes.size(), Room());
    bytes_.append(bytes.first(fits));
    if (fits == bytes.size()) return true;
    cut_ = true;
    return false;
}

qsizetype AppendFileBytes(BodyBuffer& destination, const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly)) return 0;
    const qint64 wanted = std::min<qint64>(kFileReadLimit, destination.Room());
    const QByteArray bytes = file.read(wanted);
    // Checked before anything is appended, so a failed read leaves the body unchanged.
    if (file.error() != QFileDevice::NoError) return 0;  // a folder, or a read error
    destination.Append(bytes);
    // Compared with the full size of the file, so a file cut by the 2 MB limit or by the room left
    // marks the body cut, even though Append took every byte read.
    if (file.size() > bytes.size()) destination.MarkCut();
    return bytes.size();
}
