/*
 * Keeps one thread_local flag: the copy and extraction steps set it when a write failed for lack
 * of space, and TakeOutOfSpace reads and clears it. A note made on one thread is never seen by
 * another.
 */
#include "pipeline/out_of_space.h"

#include <QFile>

#include <sys/statvfs.h>

#include <cerrno>

namespace {
// Less than this left after a failed write means the write ran into the end of the disk.
constexpr std::int64_t kNearlyFull = 1024 * 1024;

thread_local bool outOfSpace = false;
}  // namespace

std::int64_t FreeBytes(const QString& path) {
    struct statvfs info;
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) return -1;
    // f_bavail counts the blocks left to unprivileged users, and f_frsize is the size of each
    // block.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

bool IsOutOfSpace(const std::error_code& error, const QString& folder) {
    const bool systemError =
        error.category() == std::generic_category() || error.category() == std::system_category();
    if (!error || !systemError) return false;
    if (error.value() == ENOSPC || error.value() == EDQUOT) return true;
    // EIO counts only when less than 1 MiB is left; 512 KiB free gives true, while a failed
    // statvfs (-1) gives false.
    if (error.value() != EIO) return false;
    const std::int64_t free = FreeBytes(folder);
    return free >= 0 && free < kNearlyFull;
}

void NoteOutOfSpace() { outOfSpace = true; }

bool NoteIfOutOfSpace(const std::error_code& error, const QString& folder) {
    if (!IsOutOfSpace(error, folder)) return false;
    outOfSpace = true;
    return true;
}

bool TakeOutOfSpace() {
    const bool noted = outOfSpace;
    outOfSpace = false;
    return noted;
}
