#pragma once

#include "config/options.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

// What only the running program knows, as the web console asks for it. The program implements
// this (src/app); the console reads and writes the database itself.
//
// Every function is called on the console's request threads, several at a time, never on the
// program's UI thread: an implementation must be thread-safe and must not wait for the UI thread
// or for a release to be published. Nothing here may throw.

enum class FolderHealth {
    kWatched,  // a watch is set on the folder
    kMissing,  // the folder does not exist (the program looks for it again later)
    kError,    // the folder exists but cannot be watched; `detail` says why
};

struct WatchedFolderState {
    QString path;
    FolderHealth health = FolderHealth::kWatched;
    QString detail;  // for kError: the reason, as the program logged it
};

// An item of the work queue, queued or in work.
struct WorkItemState {
    QString path;
    QString stage;            // what is being done, as the operator reads it ("hashing", ...)
    int hashingPercent = -1;  // 0 to 100 while the torrent's pieces are hashed, else -1
    QDateTime started;        // when work on it began; invalid while it waits in the queue
};

// A PostLog row to publish now; its published state was "0" when the console read it.
struct PublishRequest {
    QString torrentPath;
    QString contentPath;
    int boardId = 0;
    QString site;  // the domain, as in PostLog
};

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;

    virtual QString Version() const = 0;
    virtual std::chrono::seconds Uptime() const = 0;

    virtual bool IsMonitoring() const = 0;
    // Starts or stops watching the monitored folders; an empty text when done, else why not.
    virtual QString SetMonitoring(bool on) = 0;
    virtual QList<WatchedFolderState> WatchedFolders() const = 0;
    // Queued items and items in work, in the order they will be or were taken.
    virtual QList<WorkItemState> WorkQueue() const = 0;

    // Hands the rows to publishing in the background and returns at once: how many were taken
    // (a row whose site is not configured, or that is being published already, is not).
    virtual int PublishNow(const QList<PublishRequest>& rows) = 0;

    // The operator's option switches in force; the console changes them in place and then
    // stores them and calls SettingsChanged.
    virtual Options& GetOptions() = 0;
    // The console has changed settings in the database or the options: the program builds a new
    // settings snapshot (and reacts to the options, e.g. the autostart entry).
    virtual void SettingsChanged() = 0;
};
