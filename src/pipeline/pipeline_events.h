#pragma once

#include <QList>
#include <QPair>
#include <QString>

// What the pipeline tells whoever shows its progress (the main window, the headless runner, the
// web console). Called on the pipeline's threads; implementations must not block for long.
class PipelineEvents {
public:
    virtual ~PipelineEvents() = default;
    // One more torrent was written.
    virtual void TorrentMade() {}
    // An item has reached a stage ("waiting for upload", "hashing", "publishing");
    // `percent` tells how far the stage is (0 to 100) where it can, else -1. Called often while
    // hashing: implementations must be quick.
    virtual void ItemStage(const QString& itemPath, const QString& stage, int percent) {
        (void)itemPath;
        (void)stage;
        (void)percent;
    }
    // A release was attempted on every site: each site's domain and result (1, 0, -1).
    virtual void ReleasePublished(const QString& releaseDir, const QList<QPair<QString, int>>& results) {
        (void)releaseDir;
        (void)results;
    }
    // An item ended without a torrent: `reason` is a short word ("vanished", "unreadable",
    // "no space", "damaged", "no torrent").
    virtual void ItemEnded(const QString& itemPath, const QString& reason) {
        (void)itemPath;
        (void)reason;
    }
};
