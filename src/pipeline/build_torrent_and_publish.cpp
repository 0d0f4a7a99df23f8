#include "pipeline/build_torrent_and_publish.h"

#include "pipeline/post_settings_loader.h"
#include "pipeline/torrent_builder.h"
#include "support/log_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>

namespace {

// Until the program installs its publisher, a written release goes nowhere.
class NoSitePublisher : public SitePublisher {
public:
    int Publish(const QString&, const QString&, int, const SiteRecord&, const PostSettings&) override {
        return 0;
    }
    void SaveUnpublished(const QString&, const QString&, int, const SiteRecord&) override {}
};

NoSitePublisher defaultPublisher;
thread_local int lastCallWroteTorrent = 0;
std::atomic<int> writtenTorrents{0};
std::atomic<SitePublisher*> sitePublisher{&defaultPublisher};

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

// The copy kept in the DownBack folder beside T, when that folder exists; failures are silent.
void WriteDownBackCopy(const QString& T, const QByteArray& bytes) {
    const QFileInfo torrent(T);
    const QString downBack = QDir(torrent.path()).filePath(QStringLiteral("DownBack"));
    if (!QFileInfo(downBack).isDir()) return;
    WriteWhole(QDir(downBack).filePath(QStringLiteral("__") + torrent.fileName()), bytes);
}

void PublishOnSites(const QString& D, const QString& T, int boardId, const PostSettings& fields) {
    SitePublisher* publisher = sitePublisher.load();
    // Read through the const interface only: several workers walk the sites at the same time.
    const OrderedMap<SiteRecord>& sites = g_sites;
    for (int i = 0; i < sites.GetCount(); ++i) {
        const SiteRecord site = sites.ValueAt(i);
        LogLine(QStringLiteral("create_preparepost2web: %1").arg(site.domain));
        const int siteBoardId = site.boardId != 0 ? site.boardId : boardId;
        if (g_autoPublish.load() != 0)
            publisher->Publish(D, T, siteBoardId, site, fields);
        else
            publisher->SaveUnpublished(T, D, siteBoardId, site);
    }
}

}  // namespace

int LastCallWroteTorrent() { return lastCallWroteTorrent; }

int WrittenTorrentCount() { return writtenTorrents.load(); }

void SetSitePublisher(SitePublisher* publisher) {
    sitePublisher.store(publisher ? publisher : &defaultPublisher);
}

void BuildTorrentAndPublish(const QString& D, const QStringList& trackers,
                            const QList<DhtNode>& nodes, const QString& T, const QString& NAME,
                            QString& INTRO, int boardId, int privateTorrent) {
    lastCallWroteTorrent = 0;
    const PostSettings fields = LoadPostSettings(INTRO, NAME, D);

    TorrentBuildParams params;
    params.contentPath = D;
    params.trackers = trackers;
    params.nodes = nodes;
    params.comment = INTRO;
    params.privateTorrent = privateTorrent != 0;
    const TorrentBuildResult built = BuildTorrent(params);
    if (built.result == 0) return;  // nothing left to describe: the item ends quietly
    if (built.result < 0) {
        LogLine(QStringLiteral("CreateSeedAndMagnetUri: no torrent for %1: %2").arg(D, built.error));
        return;
    }
    // Publishing a torrent that is not on disk, or an older one left at T, would post the wrong
    // release: the item ends here instead.
    if (!WriteWhole(T, built.torrent)) {
        LogLine(QStringLiteral("CreateSeedAndMagnetUri: cannot write %1").arg(T));
        return;
    }
    lastCallWroteTorrent = 1;
    ++writtenTorrents;
    WriteDownBackCopy(T, built.torrent);
    PublishOnSites(D, T, boardId, fields);
}
