#include "pipeline/build_torrent_and_publish.h"

#include "pipeline/post_settings_loader.h"
#include "pipeline/torrent_builder.h"
#include "support/log_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Writes the whole file or nothing: a reader never sees half a torrent.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The copy kept in the DownBack folder beside the torrent, when that folder exists; failures are
// silent.
void WriteDownBackCopy(const QString& torrentPath, const QByteArray& bytes) {
    const QFileInfo torrent(torrentPath);
    const QString downBack = QDir(torrent.path()).filePath(QStringLiteral("DownBack"));
    if (!QFileInfo(downBack).isDir()) return;
    WriteWhole(QDir(downBack).filePath(QStringLiteral("__") + torrent.fileName()), bytes);
}

int SiteBoardId(const SiteRecord& site, int boardId) { return site.boardId != 0 ? site.boardId : boardId; }

// Every site gets its row before the first attempt, so that a run ended at any moment leaves the
// sites it did not reach to the retries.
void RecordUnpublished(const WorkerContext& context, const WorkItem& item) {
    const OrderedMap<SiteRecord>& sites = context.config->sites;
    for (int i = 0; i < sites.GetCount(); ++i) {
        const SiteRecord site = sites.ValueAt(i);
        LogLine(QStringLiteral("create_preparepost2web: %1").arg(site.domain));
        if (context.sink)
            context.sink->SaveUnpublished(item.plan.torrentPath, item.plan.releaseDir,
                                          SiteBoardId(site, item.source.boardId), site);
    }
}

}  // namespace

int BuildReleaseTorrent(const WorkerContext& context, WorkItem& item) {
    ReleasePlan& plan = item.plan;
    LatestPostSettings own;
    LatestPostSettings& latest = context.latestPostSettings ? *context.latestPostSettings : own;
    const PostSettings fields =
        LoadPostSettings(latest, *context.config, plan.introduction, plan.releaseName, plan.releaseDir);

    TorrentBuildParams params;
    params.contentPath = plan.releaseDir;
    params.trackers = context.config->trackers;
    params.nodes = context.config->dhtNodes;
    params.comment = plan.introduction;
    params.privateTorrent = context.options->privateTorrent != 0;
    params.stop = context.stop;
    if (context.events) {
        const QString path = item.Path();
        params.progress = [&context, path](int percent) {
            context.events->ItemStage(path, QStringLiteral("hashing"), percent);
        };
    }
    const TorrentBuildResult built = BuildTorrent(params);
    if (built.result == 0) return 0;  // nothing left to describe: the item ends quietly
    if (built.result < 0) {
        LogLine(QStringLiteral("CreateSeedAndMagnetUri: no torrent for %1: %2")
                    .arg(plan.releaseDir, built.error));
        return 0;
    }
    // Publishing a torrent that is not on disk, or an older one left there, would post the wrong
    // release: the item ends here instead.
    if (!WriteWhole(plan.torrentPath, built.torrent)) {
        LogLine(QStringLiteral("CreateSeedAndMagnetUri: cannot write %1").arg(plan.torrentPath));
        return 0;
    }
    WriteDownBackCopy(plan.torrentPath, built.torrent);
    item.fields = fields;
    RecordUnpublished(context, item);
    item.stage = WorkStage::TorrentMade;
    item.sitesDone = 0;
    if (context.journal) context.journal->Update(item);
    return 1;
}

bool PublishOnSites(const WorkerContext& context, WorkItem& item) {
    const OrderedMap<SiteRecord>& sites = context.config->sites;
    QList<QPair<QString, int>> results;
    for (; item.sitesDone < sites.GetCount(); ++item.sitesDone) {
        if (context.stop.stop_requested()) return false;
        const SiteRecord site = sites.ValueAt(item.sitesDone);
        if (context.options->autoPublish.load() != 0 && context.sink) {
            const int result = context.sink->Publish(item.plan.releaseDir, item.plan.torrentPath,
                                                     SiteBoardId(site, item.source.boardId), site,
                                                     item.fields, context.stop);
            results.append({site.domain, result});
            // An attempt cut short by the stop is made again when the item resumes.
            if (context.stop.stop_requested()) return false;
        }
        if (context.journal) {
            WorkItem done = item;
            ++done.sitesDone;
            context.journal->Update(done);
        }
    }
    if (!results.isEmpty() && context.events)
        context.events->ReleasePublished(item.plan.releaseDir, results);
    return true;
}
