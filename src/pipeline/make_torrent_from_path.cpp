#include "pipeline/make_torrent_from_path.h"

#include "pipeline/start_monitoring.h"
#include "pipeline/start_worker.h"
#include "support/log_writer.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void MakeTorrentFromPath(const QString& given) {
    // A bare relative name would leave the item without a folder; it is read from the current
    // folder, as a shell user means it. An empty path stays empty and opens nothing.
    const QString path =
        given.isEmpty() || QDir::isAbsolutePath(given) ? given : QDir::current().absoluteFilePath(given);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash >= 0 ? path.left(slash) : QString();
    QString itemName = path.mid(slash + 1);
    LogLine(QStringLiteral("MakeFile2Torrent(1):") + path);

    // Non-blocking, so that a named pipe handed over by mistake does not hold the caller.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return;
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
    record.boardId = LastFolderBoardId();
    StartWorker(record);
}

void WaitForWorkers() { WaitForRunningWorkers(); }
