#include "pipeline/linux/writer_check.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {
bool IsNumber(const char* text) {
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// The open flags of one descriptor from /proc/PID/fdinfo/FD ("flags:\t0100002").
bool OpenForWriting(const std::string& fdinfo) {
    std::FILE* file = std::fopen(fdinfo.c_str(), "re");
    if (!file) return false;
    char line[128];
    bool writing = false;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "flags:", 6) != 0) continue;
        const unsigned long flags = std::strtoul(line + 6, nullptr, 8);
        writing = (flags & O_ACCMODE) != O_RDONLY;
        break;
    }
    std::fclose(file);
    return writing;
}

// Whether the process has the file open for writing; `unreadable` is set when its descriptors may
// not be read (another user's process), so that the answer "no writer" cannot be trusted.
bool ProcessHasWriter(const char* pid, dev_t device, ino_t inode, int ownFd, bool& unreadable) {
    const std::string base = std::string("/proc/") + pid;
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (!fds) {
        // A process that ended meanwhile holds nothing; one we may not look into might.
        if (errno != ENOENT) unreadable = true;
        return false;
    }
    const bool self = std::atoi(pid) == ::getpid();
    bool found = false;
    while (dirent* entry = ::readdir(fds)) {
        if (!IsNumber(entry->d_name)) continue;
        if (self && std::atoi(entry->d_name) == ownFd) continue;
        struct stat target;
        if (::stat((base + "/fd/" + entry->d_name).c_str(), &target) != 0) continue;
        if (target.st_dev != device || target.st_ino != inode) continue;
        if (OpenForWriting(base + "/fdinfo/" + entry->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// The kernel tells a lease holder that another program opens the file with SIGIO, whose default
// action ends the process. The probe gives its lease up at once and looks at the lease state
// itself, so the signal is not needed.
void IgnoreLeaseBreakSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGIO, SIG_IGN);
    });
}
}  // namespace

bool ProcHasWriter(const QString& path, int ownFd, bool* complete) {
    if (complete) *complete = false;
    struct stat wanted;
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0) return false;
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    bool unreadable = false;
    while (dirent* entry = ::readdir(proc)) {
        if (!IsNumber(entry->d_name)) continue;
        if (ProcessHasWriter(entry->d_name, wanted.st_dev, wanted.st_ino, ownFd, unreadable)) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    if (complete) *complete = !unreadable;
    return found;
}

int ProbeFileWriter(const QString& path, int& error) {
    bool certain = true;
    return ProbeFileWriter(path, error, certain);
}

int ProbeFileWriter(const QString& path, int& error, bool& certain) {
    certain = true;
    IgnoreLeaseBreakSignal();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        // Another program that opened the file while we held the lease is breaking it: the file
        // is in use, so the upload counts as still being written.
        const bool broken = ::fcntl(fd, F_GETLEASE) != F_WRLCK;
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        error = broken ? EBUSY : 0;
        return broken ? -1 : fd;
    }
    const int leaseError = errno;
    if (leaseError == EAGAIN || leaseError == EBUSY) {
        ::close(fd);
        error = leaseError;
        return -1;
    }
    // No lease for us here (not the file's owner, or no lease support): look for a writer instead.
    bool complete = false;
    const bool held = ProcHasWriter(path, fd, &complete);
    ::close(fd);
    certain = held || complete;
    error = held ? EBUSY : 0;
    return held ? -1 : fd;
}
