/*
 * Test double for PipelineEvents. It counts made torrents in an atomic and keeps "reason:path"
 * strings for ended items under a mutex, so watcher threads can report while a test reads.
 */
#pragma once

#include "pipeline/pipeline_events.h"

#include <QStringList>

#include <atomic>
#include <mutex>

// What the pipeline tells the program, counted and recorded.
class RecordingPipelineEvents : public PipelineEvents {
public:
    void TorrentMade() override { ++torrentsMade; }
    void ItemEnded(const QString& itemPath, const QString& reason) override {
        std::lock_guard lock(lock_);
        ended_ << reason + QLatin1Char(':') + itemPath;
    }
    // Returns a copy taken under the lock, so later reports do not change what the caller holds.
    QStringList Ended() const {
        std::lock_guard lock(lock_);
        return ended_;
    }

    std::atomic<int> torrentsMade{0};

private:
    mutable std::mutex lock_;
    QStringList ended_;
};
