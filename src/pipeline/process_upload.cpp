/*
 * Drives one work item through placing, torrent building and publishing, starting at the stage it
 * has already reached. The journal follows each step: Update after placing lets a restart go
 * straight to hashing, and Remove runs once the item ends or is published. Stage and ending events
 * go to the events receiver when one is set. A null journal or events pointer only skips that
 * recording or reporting.
 */
#include "pipeline/process_upload.h"

#include "pipeline/build_torrent_and_publish.h"
#include "pipeline/place_release.h"
#include "support/log_writer.h"

namespace {
// The word of the log line when an item ends without a torrent, and the reason the program is
// told (a full disk keeps the log word it always had).
QString EndingWord(Placement placement) {
    // Placements not named here, such as NoSpace, log as "abandoned"; EndingReason reports NoSpace
    // as "no space" instead.
    switch (placement) {
    case Placement::Vanished: return QStringLiteral("vanished");
    case Placement::Unreadable: return QStringLiteral("unreadable");
    case Placement::Damaged: return QStringLiteral("damaged");
    default: return QStringLiteral("abandoned");
    }
}

QString EndingReason(Placement placement) {
    return placement == Placement::NoSpace ? QStringLiteral("no space") : EndingWord(placement);
}

void EndItem(const WorkerContext& context, const WorkItem& item, const QString& word,
             const QString& reason) {
    LogLine(QStringLiteral("copyormove_pro:%1:").arg(word) + item.Path());
    if (context.journal) context.journal->Remove(item);
    if (context.events) context.events->ItemEnded(item.Path(), reason);
}

void Tell(const WorkerContext& context, const WorkItem& item, const char* stage, int percent = -1) {
    if (context.events) context.events->ItemStage(item.Path(), QString::fromLatin1(stage), percent);
}
}  // namespace

int ProcessUpload(const WorkerContext& context, WorkItem item) {
    item.accepted = item.Path();
    // A resumed item past Waiting skips placing, and its plan comes from the journal record.
    if (item.stage == WorkStage::Waiting) {
        Tell(context, item, "waiting for upload");
        const Placement placed = PlaceRelease(context, item.source, item.plan);
        if (placed == Placement::Stopped) {
            LogLine(QStringLiteral("copyormove_pro:stopped:") + item.Path());
            return -1;
        }
        if (placed != Placement::Placed) {
            EndItem(context, item, EndingWord(placed), EndingReason(placed));
            return 0;
        }
        item.stage = WorkStage::Placed;
        // Recorded before hashing, so a stop or crash from here on resumes at hashing and does not
        // place the item again.
        if (context.journal) context.journal->Update(item);
    }
    // This stays false for an item that arrives already past Placed, so a torrent written before a
    // restart is not counted again by TorrentMade.
    bool madeNow = false;
    if (item.stage == WorkStage::Placed) {
        Tell(context, item, "hashing", 0);
        LogLine(QStringLiteral("CreateSeedAndMagnetUri:") + item.plan.releaseDir +
                QStringLiteral(" : ") + item.plan.torrentPath);
        if (!BuildReleaseTorrent(context, item)) {
            // A stop during hashing leaves the placed release to be hashed again at the restart.
            if (context.stop.stop_requested()) return -1;
            // This ending writes no log line, unlike EndItem.
            if (context.journal) context.journal->Remove(item);
            if (context.events) context.events->ItemEnded(item.Path(), QStringLiteral("no torrent"));
            return 0;
        }
        madeNow = true;
    }
    Tell(context, item, "publishing");
    // A publishing failure leaves the item in the journal so it is published again later.
    if (!PublishOnSites(context, item)) return -1;
    if (context.journal) context.journal->Remove(item);
    if (madeNow && context.events) context.events->TorrentMade();
    return 1;
}
