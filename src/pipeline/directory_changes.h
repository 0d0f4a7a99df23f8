#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <stop_token>

// The file-name changes below one folder, sub-folders included, as a watcher consumes them. One
// implementation per platform (inotify_watch.cpp on Linux).

// The action codes of a change.
inline constexpr int kFileAdded = 1;
inline constexpr int kFileRemoved = 2;
inline constexpr int kFileRenamedOldName = 4;
inline constexpr int kFileRenamedNewName = 5;
// A writer closed the file (the upload may be finished; nothing is started by it).
inline constexpr int kFileClosedAfterWrite = 8;

struct FileNameChange {
    int action = 0;
    QString name;  // relative to the watched folder, parts separated by '/'
};

class DirectoryChanges {
public:
    virtual ~DirectoryChanges() = default;
    // Blocks until changes arrive, without polling. 1: `batch` holds them in order (an empty batch
    // when the system lost changes); 0: a stop was requested; -1: the watched folder itself went
    // away (deleted, moved, unmounted) or the wait failed: the watch is over.
    virtual int Wait(QList<FileNameChange>& batch, std::stop_token stop) = 0;
    // The changes already queued, without waiting: what a stopping watcher still hands on, so
    // that an upload that ended just before the stop is not lost.
    virtual void TakeQueued(QList<FileNameChange>& batch) = 0;
};

// Starts watching `folder` and everything below it; nullptr when the folder cannot be opened.
std::unique_ptr<DirectoryChanges> OpenDirectoryChanges(const QString& folder);
