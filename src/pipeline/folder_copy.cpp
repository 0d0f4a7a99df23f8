#include "pipeline/folder_copy.h"

#include "pipeline/out_of_space.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path ToPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString ParentFolder(const fs::path& path) { return QFile::decodeName(path.parent_path().c_str()); }

bool IsInside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec) return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // the trailing empty part of "dir/"
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

bool CopyEntry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy(from, to,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing |
                 fs::copy_options::copy_symlinks,
             ec);
    NoteIfOutOfSpace(ec, ParentFolder(to));
    return !ec;
}

// A rename that crosses file systems becomes a copy; the source goes only once the copy is whole.
bool MoveAcross(const fs::path& from, const fs::path& to) {
    if (!CopyEntry(from, to)) return false;
    std::error_code ec;
    fs::remove_all(from, ec);
    return !ec;
}

// The entries are listed before any is moved, so the walk never reads a folder it is emptying.
std::vector<fs::path> EntriesOf(const fs::path& folder, std::error_code& ec) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        entries.push_back(entry.path());
    return entries;
}

bool MoveEntry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status target = fs::symlink_status(to, ec);
    const bool fromIsFolder = fs::is_directory(fs::symlink_status(from, ec));
    if (fs::exists(target) && fromIsFolder) {
        if (!fs::is_directory(target)) return false;
        // Merge into the folder that is already there, as copying does.
        bool ok = true;
        const std::vector<fs::path> entries = EntriesOf(from, ec);
        if (ec) return false;
        for (const fs::path& entry : entries) ok = MoveEntry(entry, to / entry.filename()) && ok;
        fs::remove(from, ec);
        return ok && !ec;
    }
    if (fs::exists(target) && fs::is_directory(target)) return false;
    fs::rename(from, to, ec);  // replaces a file of that name
    if (!ec) return true;
    if (ec == std::errc::cross_device_link) return MoveAcross(from, to);
    return false;
}
}  // namespace

bool CopyFolderContents(const QString& source, const QString& destination, bool copy) {
    try {
        const fs::path from = ToPath(source);
        const fs::path to = ToPath(destination);
        std::error_code ec;
        if (!fs::is_directory(from, ec)) return false;
        if (IsInside(to, from)) return false;
        fs::create_directories(to, ec);
        if (!fs::is_directory(to, ec)) return false;
        bool ok = true;
        const std::vector<fs::path> entries = EntriesOf(from, ec);
        if (ec) return false;
        for (const fs::path& entry : entries) {
            const fs::path target = to / entry.filename();
            ok = (copy ? CopyEntry(entry, target) : MoveEntry(entry, target)) && ok;
        }
        if (ok && !copy) fs::remove(from, ec);  // only when empty; anything new in it stays
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

int CreateFolderPath(const QString& path) {
    try {
        std::error_code ec;
        fs::create_directories(ToPath(path), ec);
    } catch (const std::exception&) {
    }
    return 1;
}

bool CopyFileOverwrite(const QString& from, const QString& to) {
    try {
        std::error_code ec;
        fs::copy_file(ToPath(from), ToPath(to), fs::copy_options::overwrite_existing, ec);
        // A copy cut short by a full disk has already replaced the old file; what is left of it
        // only keeps the disk full.
        if (NoteIfOutOfSpace(ec, ParentFolder(ToPath(to)))) {
            std::error_code ignored;
            fs::remove(ToPath(to), ignored);
        }
        return !ec;
    } catch (const std::exception&) {
        return false;
    }
}

bool MoveFileNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    try {
        std::error_code ec;
        if (error == EINVAL || error == ENOSYS) {
            // A file system without no-replace renames: check, then rename.
            if (fs::exists(fs::symlink_status(ToPath(to), ec))) return false;
            fs::rename(ToPath(from), ToPath(to), ec);
            return !ec;
        }
        if (error != EXDEV) return false;
        if (fs::exists(fs::symlink_status(ToPath(to), ec))) return false;
        if (!fs::copy_file(ToPath(from), ToPath(to), fs::copy_options::none, ec) || ec) {
            NoteIfOutOfSpace(ec, ParentFolder(ToPath(to)));
            if (ec != std::errc::file_exists) fs::remove(ToPath(to), ec);  // a partial copy is no copy
            return false;
        }
        fs::remove(ToPath(from), ec);
        return !ec;
    } catch (const std::exception&) {
        return false;
    }
}
