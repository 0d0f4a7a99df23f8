#include "pipeline/linux/inotify_watch.h"

#include "support/paths.h"

#include <QFile>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {
constexpr unsigned kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR;
// The watched folder itself may be deleted, moved away or unmounted; its watcher must know.
constexpr unsigned kRootMask = kWatchMask | IN_DELETE_SELF | IN_MOVE_SELF;
// How long a batch that ends with a moved-out name waits for its moved-in half.
constexpr int kRenamePairMs = 5;

bool Within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}
}  // namespace

std::unique_ptr<DirectoryChanges> OpenDirectoryChanges(const QString& folder) {
    return InotifyWatch::Open(folder);
}

std::unique_ptr<InotifyWatch> InotifyWatch::Open(const QString& folder) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const QString root = TrimTrailingSeparators(folder);
    // The monitored folder itself may be reached through a link; folders below it are not followed.
    const int wd = wake < 0 ? -1 : ::inotify_add_watch(fd, QFile::encodeName(root).constData(), kRootMask);
    if (wd < 0) {
        if (wake >= 0) ::close(wake);
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<InotifyWatch> watch(new InotifyWatch(fd, wake, root));
    watch->rootWd_ = wd;
    watch->folders_.insert(wd, QString());
    watch->AddTree(QString(), nullptr);  // the folders below it
    return watch;
}

InotifyWatch::InotifyWatch(int fd, int wake, const QString& root)
    : fd_(fd), wake_(wake), root_(root) {}

InotifyWatch::~InotifyWatch() {
    ::close(wake_);
    ::close(fd_);
}

QString InotifyWatch::FullPath(const QString& relative) const {
    if (relative.isEmpty()) return root_;
    return root_.endsWith(QLatin1Char('/')) ? root_ + relative : root_ + QLatin1Char('/') + relative;
}

int InotifyWatch::Wait(QList<FileNameChange>& batch, std::stop_token stop) {
    batch.clear();
    const std::stop_callback wakeOnStop(stop, [this] {
        const uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    });
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (stop.stop_requested()) return 0;
        if (::poll(fds, 2, -1) >= 0) break;
        if (errno != EINTR) return -1;
    }
    if (stop.stop_requested()) return 0;
    std::vector<Event> events;
    if (!DrainEvents(events)) return -1;
    return Translate(events, batch) ? 1 : -1;
}

void InotifyWatch::TakeQueued(QList<FileNameChange>& batch) {
    batch.clear();
    std::vector<Event> events;
    if (DrainEvents(events)) Translate(events, batch);
}

// Reads every queued event. A batch that ends with a moved-out name gets a moment for the
// moved-in half, which the kernel queues right after it.
bool InotifyWatch::DrainEvents(std::vector<Event>& events) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0 && errno != EAGAIN) return !events.empty();
            if (events.empty() || !(events.back().mask & IN_MOVED_FROM)) return true;
            pollfd more = {fd_, POLLIN, 0};
            if (::poll(&more, 1, kRenamePairMs) <= 0) return true;
            continue;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* raw = reinterpret_cast<const inotify_event*>(buffer + at);
            Event event{raw->wd, raw->mask, raw->cookie,
                        raw->len ? QFile::decodeName(raw->name) : QString()};
            events.push_back(std::move(event));
            at += static_cast<ssize_t>(sizeof(inotify_event) + raw->len);
        }
    }
}

bool InotifyWatch::Translate(const std::vector<Event>& events, QList<FileNameChange>& batch) {
    scannedBefore_ = std::move(scanned_);
    scanned_.clear();
    QHash<unsigned, QString> movedFolders;  // cookie → old folder, until its new name comes
    QSet<unsigned> movedFiles;
    for (const Event& event : events) {
        if (event.mask & IN_Q_OVERFLOW) {
            // Changes were lost: nothing to report for them, but folders made meanwhile still
            // need their watches.
            AddTree(QString(), nullptr);
            continue;
        }
        if (event.wd == rootWd_ && (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)))
            return false;
        if (event.mask & IN_IGNORED) {
            folders_.remove(event.wd);
            continue;
        }
        const auto folder = folders_.constFind(event.wd);
        if (folder == folders_.constEnd() || event.name.isEmpty()) continue;
        const QString name = JoinPath(folder.value(), event.name);
        if (event.mask & IN_ISDIR) {
            if (event.mask & IN_CREATE) AddTree(name, &batch);
            if (event.mask & IN_MOVED_FROM) movedFolders.insert(event.cookie, name);
            if (event.mask & IN_MOVED_TO) {
                if (movedFolders.contains(event.cookie))
                    RenameTree(movedFolders.take(event.cookie), name);
                else
                    AddTree(name, nullptr);
            }
            continue;
        }
        if (event.mask & IN_CLOSE_WRITE) {
            batch.append({kFileClosedAfterWrite, name});
        } else if (event.mask & IN_CREATE) {
            if (scanned_.remove(name) || scannedBefore_.remove(name)) continue;
            batch.append({kFileAdded, name});
        } else if (event.mask & IN_DELETE) {
            batch.append({kFileRemoved, name});
        } else if (event.mask & IN_MOVED_FROM) {
            movedFiles.insert(event.cookie);
            batch.append({kFileRenamedOldName, name});
        } else if (event.mask & IN_MOVED_TO) {
            batch.append({movedFiles.remove(event.cookie) ? kFileRenamedNewName : kFileAdded, name});
        }
    }
    // Folders moved out of the tree are no longer ours.
    for (const QString& gone : std::as_const(movedFolders)) RemoveTree(gone);
    return true;
}

// Watches the folder and every folder below it; with `report`, the files found are reported as
// added (they appeared after the folder was made, before its watch existed).
void InotifyWatch::AddTree(const QString& relative, QList<FileNameChange>* report) {
    const QByteArray path = QFile::encodeName(FullPath(relative));
    const int wd = ::inotify_add_watch(fd_, path.constData(),
                                       relative.isEmpty() ? kRootMask : kWatchMask | IN_DONT_FOLLOW);
    if (wd < 0) return;
    folders_.insert(wd, relative);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.toStdString(), ec)) {
        const QString name = JoinPath(relative, QFile::decodeName(entry.path().filename().c_str()));
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            AddTree(name, report);
        } else if (report && !scanned_.contains(name) && !scannedBefore_.contains(name)) {
            // A folder can be reached twice (by the scan and by its own creation event).
            report->append({kFileAdded, name});
            scanned_.insert(name);
        }
    }
}

void InotifyWatch::RenameTree(const QString& from, const QString& to) {
    for (auto it = folders_.begin(); it != folders_.end(); ++it)
        if (Within(it.value(), from)) it.value() = to + it.value().mid(from.size());
}

void InotifyWatch::RemoveTree(const QString& relative) {
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (Within(it.value(), relative)) {
            ::inotify_rm_watch(fd_, it.key());
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}
