#include "pipeline/make_torrent_from_path.h"

#include "support/log_writer.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<MonitoredFolder> MakeTorrentFromPath(const QString& given, int boardId) {
    // A bare relative name would leave the item without a folder; it is read from the current
    // folder, as a shell user means it. An empty path stays empty and opens nothing.
    const QString path =
        given.isEmpty() || QDir::isAbsolutePath(given) ? given : QDir::current().absoluteFilePath(given);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // An item at the root of the file system keeps the root as its folder.
    QString folder = slash > 0 ? path.left(slash) : slash == 0 ? QStringLiteral("/") : QString();
    QString itemName = path.mid(slash + 1);
    LogLine(QStringLiteral("MakeFile2Torrent(1):") + path);

    // Non-blocking, so that a named pipe handed over by mistake does not hold the caller.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return std::nullopt;
    struct stat status;
    if (::fstat(handle, &status) == 0 && S_ISDIR(status.st_mode)) {
        folder = path;
        itemName.clear();
    }
    ::close(handle);
    LogLine(folder + QLatin1Char(':') + itemName + QLatin1Char(' ') + QString::number(handle));

    MonitoredFolder record;
    record.itemName = itemName;
    record.folder = folder;
    record.copyMode = 0;
    record.boardId = boardId;
    return record;
}
