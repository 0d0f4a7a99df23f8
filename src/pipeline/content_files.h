#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

// One file of a release as the torrent describes it and as it was found on disk.
struct ContentFile {
    std::string diskPath;     // native bytes, for reading
    std::string torrentPath;  // UTF-8, "/"-separated, relative to the content's parent folder
    qint64 size = 0;
    // What identifies this version of the file, to see whether it changed while it was hashed.
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
};

// Lists the content path D (a trailing separator ignored): D itself and, for a folder, every file
// below it, leaving out each file or folder whose own name begins with "." together with
// everything below it (D included), following no symbolic link below D and skipping special files.
// Sorted by torrentPath in byte order, so the same content always gives the same torrent.
// Returns 1 with the list (possibly empty), or 0 with `error` when D or a folder below it cannot
// be read or a name is not valid UTF-8.
int ListContentFiles(const QString& D, std::vector<ContentFile>& files, QString& error);

// 1 when every listed file is still the same regular file with the same size and modification
// time; otherwise 0 with `error`.
int ContentUnchanged(const std::vector<ContentFile>& files, QString& error);
