/*
 * Lists the regular files of a release for hashing and later checks that none changed. Lister
 * walks the tree with lstat: a link at the root is resolved once, while links below it and special
 * files are left out with a log line and dot-named entries are ignored. Each file's device, inode,
 * size and nanosecond modification time are kept so ContentUnchanged can compare them after
 * hashing.
 */
#include "pipeline/content_files.h"

#include "support/log_writer.h"
#include "support/paths.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString Shown(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

bool IsValidUtf8(const std::string& bytes) {
    const QByteArray raw = QByteArray::fromStdString(bytes);
    // Valid only if decoding and re-encoding gives back the same bytes; invalid bytes turn into
    // replacement characters and the comparison fails.
    return QString::fromUtf8(raw).toUtf8() == raw;
}

qint64 ModifiedNs(const struct stat& st) {
    // Seconds times 10^9 plus nanoseconds, e.g. 2 s and 5 ns give 2000000005; used only for
    // equality checks.
    return static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

class Lister {
public:
    explicit Lister(std::vector<ContentFile>& files) : files_(files) {}

    // Enters one entry found below D; D itself goes through ListRoot.
    bool Enter(const std::string& diskPath, const std::string& torrentPath) {
        struct stat st {};
        if (::lstat(diskPath.c_str(), &st) != 0) return Fail(diskPath, errno);
        if (S_ISLNK(st.st_mode)) {
            LogLine(QStringLiteral("CreateSeedAndMagnetUri: symbolic link left out: %1").arg(Shown(diskPath)));
            return true;
        }
        return EnterStat(diskPath, torrentPath, st);
    }

    // D itself was named by the caller, so a link there is followed: its target is read instead,
    // and nothing below it is followed.
    bool ListRoot(const std::string& diskPath, const std::string& torrentPath) {
        struct stat st {};
        if (::lstat(diskPath.c_str(), &st) != 0) return Fail(diskPath, errno);
        if (!S_ISLNK(st.st_mode)) return EnterStat(diskPath, torrentPath, st);
        // realpath resolves the whole chain of links; the target is entered under the root's own
        // name, not the target's.
        std::unique_ptr<char, void (*)(void*)> target(::realpath(diskPath.c_str(), nullptr), std::free);
        if (!target) return Fail(diskPath, errno);
        if (::lstat(target.get(), &st) != 0) return Fail(target.get(), errno);
        return EnterStat(target.get(), torrentPath, st);
    }

    QString error;

private:
    bool EnterStat(const std::string& diskPath, const std::string& torrentPath, const struct stat& st) {
        if (S_ISREG(st.st_mode)) {
            files_.push_back({diskPath, torrentPath, static_cast<qint64>(st.st_size),
                              static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                              ModifiedNs(st)});
            return true;
        }
        if (S_ISDIR(st.st_mode)) return EnterFolder(diskPath, torrentPath);
        LogLine(QStringLiteral("CreateSeedAndMagnetUri: special file left out: %1").arg(Shown(diskPath)));
        return true;
    }

    bool EnterFolder(const std::string& diskPath, const std::string& torrentPath) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(diskPath.c_str()), ::closedir);
        if (!dir) return Fail(diskPath, errno);
        std::vector<std::string> names;
        for (;;) {
            // A null readdir result means either the end or a failure, so errno is cleared first
            // and checked after the loop.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) break;
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue;  // also "." and ".."
            names.push_back(name);
        }
        if (errno != 0) return Fail(diskPath, errno);
        // Closing the folder before descending keeps one directory handle open at a time, however
        // deep the tree.
        dir.reset();
        for (const std::string& name : names) {
            const std::string child = JoinPath(diskPath, name);
            // A name that is not UTF-8 ends the whole listing with an error instead of being left
            // out.
            if (!IsValidUtf8(name)) {
                error = QStringLiteral("name is not valid UTF-8: %1").arg(Shown(child));
                return false;
            }
            if (!Enter(child, torrentPath + '/' + name)) return false;
        }
        return true;
    }

    bool Fail(const std::string& diskPath, int code) {
        error = QStringLiteral("%1: %2").arg(Shown(diskPath), ErrnoText(code));
        return false;
    }

    std::vector<ContentFile>& files_;
};

}  // namespace

int ListContentFiles(const QString& D, std::vector<ContentFile>& files, QString& error) {
    files.clear();
    const QString path = TrimTrailingSeparators(D);
    const QString name = LastPathPart(path);
    if (name.isEmpty()) {
        error = QStringLiteral("%1: no file or folder name").arg(D);
        return 0;
    }
    // A dot-named root succeeds with an empty list, as dot entries inside folders are skipped too.
    if (name.startsWith(QLatin1Char('.'))) return 1;
    Lister lister(files);
    if (!lister.ListRoot(QFile::encodeName(path).toStdString(), name.toUtf8().toStdString())) {
        error = lister.error;
        // The partial list is dropped on failure, so a caller never sees part of the tree.
        files.clear();
        return 0;
    }
    // Sorting by torrent path makes the order independent of readdir's order.
    std::sort(files.begin(), files.end(), [](const ContentFile& a, const ContentFile& b) {
        return a.torrentPath < b.torrentPath;
    });
    return 1;
}

int ContentUnchanged(const std::vector<ContentFile>& files, QString& error) {
    for (const ContentFile& file : files) {
        struct stat st {};
        if (::lstat(file.diskPath.c_str(), &st) != 0) {
            error = QStringLiteral("%1: %2").arg(Shown(file.diskPath), ErrnoText(errno));
            return 0;
        }
        // Any change of type, size, device, inode or modification time fails; a file replaced by a
        // link fails too, since lstat does not follow it.
        if (!S_ISREG(st.st_mode) || static_cast<qint64>(st.st_size) != file.size ||
            static_cast<quint64>(st.st_dev) != file.device ||
            static_cast<quint64>(st.st_ino) != file.inode || ModifiedNs(st) != file.modifiedNs) {
            error = QStringLiteral("%1: changed while it was hashed").arg(Shown(file.diskPath));
            return 0;
        }
    }
    return 1;
}
