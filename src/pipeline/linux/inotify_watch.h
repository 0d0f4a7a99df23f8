#pragma once

#include "pipeline/directory_changes.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

// Directory changes from inotify: one watch per folder of the tree, added as folders appear.
// Created → added, deleted → removed, moved out → rename (old name), moved in → rename (new name)
// when its old name is in the same batch, else added; a writer's close → closed after write. Folder names are not reported, as only
// file names are asked for; files already in a newly created folder when its watch is set are
// reported as added, since they arrived after the folder.
class InotifyWatch final : public DirectoryChanges {
public:
    // nullptr when `folder` cannot be watched.
    static std::unique_ptr<InotifyWatch> Open(const QString& folder);
    ~InotifyWatch() override;
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    int Wait(QList<FileNameChange>& batch, std::stop_token stop) override;
    void TakeQueued(QList<FileNameChange>& batch) override;

private:
    struct Event {
        int wd;
        unsigned mask;
        unsigned cookie;
        QString name;
    };

    InotifyWatch(int fd, int wake, const QString& root);
    bool DrainEvents(std::vector<Event>& events);
    // False when the watched folder itself is gone.
    bool Translate(const std::vector<Event>& events, QList<FileNameChange>& batch);
    void AddTree(const QString& relative, QList<FileNameChange>* report);
    void RenameTree(const QString& from, const QString& to);
    void RemoveTree(const QString& relative);
    QString FullPath(const QString& relative) const;

    int fd_;
    int wake_;  // written when a stop is requested
    int rootWd_ = -1;
    QString root_;
    QHash<int, QString> folders_;  // watch → folder relative to the root ("" for the root)
    // Files reported from a scan of a new folder; their own creation events, still queued, are
    // dropped. Kept for the batch of the scan and the next one.
    QSet<QString> scanned_;
    QSet<QString> scannedBefore_;
};
