#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

// Which files the watchers have seen a writer close (IN_CLOSE_WRITE), by full path. Where nothing
// else can tell whether an upload is finished (the file belongs to another user, whose processes
// may not be looked into), an upload counts as finished only once its writer has closed it and it
// has stayed unchanged since. Shared by the watchers, which record, and the workers, which ask.
class WriteCloseLog {
public:
    using Clock = std::chrono::steady_clock;

    void Record(const QString& path);
    // A file renamed after its writer closed it (an FTP server's temporary name) keeps the close.
    void Rename(const QString& from, const QString& to);
    // When the last close of `path` was seen; nothing when none was.
    bool Seen(const QString& path, Clock::time_point* when = nullptr) const;

private:
    void ForgetOld(Clock::time_point now);  // with lock_ held

    mutable std::mutex lock_;
    QHash<QString, Clock::time_point> closes_;  // guarded by lock_
};
