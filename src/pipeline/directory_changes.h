#pragma once

#include <QList>
#include <QString>

#include <memory>

// The file-name changes below one folder, sub-folders included, as a watcher consumes them. One
// implementation per platform (inotify_watch.cpp on Linux).

// The action codes of a change.
inline constexpr int kFileAdded = 1;
inline constexpr int kFileRemoved = 2;
inline constexpr int kFileRenamedOldName = 4;
inline constexpr int kFileRenamedNewName = 5;

struct FileNameChange {
    int action = 0;
    QString name;  // relative to the watched folder, parts separated by '/'
};

class DirectoryChanges {
public:
    virtual ~DirectoryChanges() = default;
    // Blocks until changes arrive, without polling. 1: `batch` holds them in order (an empty batch
    // when the system lost changes); 0: woken by WakeDirectoryWaits; -1: the wait failed.
    virtual int Wait(QList<FileNameChange>& batch) = 0;
};

// Starts watching `folder` and everything below it; nullptr when the folder cannot be opened.
std::unique_ptr<DirectoryChanges> OpenDirectoryChanges(const QString& folder);

// Wakes every wait, now and later, until ClearDirectoryWake: how a shutdown ends the watchers at
// once instead of at their folder's next change.
void WakeDirectoryWaits();
void ClearDirectoryWake();
