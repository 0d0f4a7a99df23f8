#pragma once

#include "publish/seeding_client_config.h"
#include "publish/seeding_client_interface.h"
#include "publish/web_request.h"

#include <mutex>

// qBittorrent over its Web API (v2, qBittorrent 4.1 and later): a login that hands out the SID
// cookie, kept for the later calls and renewed when qBittorrent answers 403; every call carries
// the Referer and Origin of the Web UI's own address, which qBittorrent's cross-site check wants.
// Safe to use from several threads at once.
class QbittorrentClient final : public SeedingClient {
public:
    // `config` gives Url, User, password, Paused, Category, Labels (as tags) and SkipCheck.
    explicit QbittorrentClient(SeedingClientConfig config, WebTimeouts timeouts = WebTimeouts());

    // POST /api/v2/torrents/add with the .torrent and savepath the folder holding the content,
    // the content layout "Original" and automatic management off, so that the client's own
    // defaults cannot move the data or its root folder. qBittorrent answers "Fails." both for a
    // torrent it has already and for one it will not take; the torrent is then looked up by hash,
    // and one that is there counts as added.
    AddResult Add(const QString& torrentPath, const QString& contentPath,
                  std::stop_token stop) override;

    // GET /api/v2/torrents/info?hashes=: confirmed at progress 1 in a seeding state (uploading,
    // stalledUP, queuedUP, forcedUP) or a checking state (checkingUP, checkingDL,
    // checkingResumeData), or paused (pausedUP, stoppedUP) when it was added paused.
    ConfirmResult Confirm(const QByteArray& infoHashV1Hex, std::stop_token stop) override;

private:
    struct Call {
        enum class Outcome { kAnswered, kAccessDenied, kUnreachable, kProtocolError, kStopped };
        Outcome outcome = Outcome::kProtocolError;
        QString message;
        WebAnswer answer;
    };
    // Sends `request` (its url a path below the Web UI's address) with the session cookie,
    // logging in first when there is none and once more when the answer is 403.
    Call Api(WebRequest request, std::stop_token stop);
    Call Login(std::stop_token stop);
    QString BaseUrl() const;

    const SeedingClientConfig config_;
    const WebTimeouts timeouts_;
    std::mutex lock_;
    QByteArray sid_;         // guarded by lock_
    bool loggedIn_ = false;  // guarded by lock_
};
