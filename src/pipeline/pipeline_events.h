#pragma once

#include <QString>

// What the pipeline tells whoever shows its progress (the main window, the headless runner, the
// web console). Called on the pipeline's threads; implementations must not block for long.
class PipelineEvents {
public:
    virtual ~PipelineEvents() = default;
    // One more torrent was written.
    virtual void TorrentMade() {}
    // An item ended without a torrent: `reason` is the short word of its log line ("vanished",
    // "unreadable", "no space", "damaged", "abandoned").
    virtual void ItemEnded(const QString& itemPath, const QString& reason) {
        (void)itemPath;
        (void)reason;
    }
};
