#pragma once

#include "publish/seeding_client_config.h"
#include "publish/seeding_client_interface.h"
#include "publish/web_request.h"

#include <QJsonObject>

#include <mutex>

// Transmission over its JSON RPC (transmission-daemon, or any Transmission with remote access
// on): basic authentication, and the X-Transmission-Session-Id that Transmission hands out with
// a 409 answer and wants on every later call. Safe to use from several threads at once.
class TransmissionRpcClient final : public SeedingClient {
public:
    // `config` gives Url, User, password, Paused and Labels.
    explicit TransmissionRpcClient(SeedingClientConfig config,
                                   WebTimeouts timeouts = WebTimeouts());

    // torrent-add with the .torrent in "metainfo" and "download-dir" the folder holding the
    // content; "torrent-duplicate" counts as added. Labels are set with torrent-set afterwards,
    // since Transmission 3 takes labels only there.
    AddResult Add(const QString& torrentPath, const QString& contentPath,
                  std::stop_token stop) override;

    // torrent-get by hash: confirmed when it checks (status 1, 2) or seeds (5, 6) with
    // percentDone 1, or, when it was added paused, lies stopped (0) with percentDone 1.
    ConfirmResult Confirm(const QByteArray& infoHashV1Hex, std::stop_token stop) override;

private:
    struct Call {
        enum class Outcome { kDone, kAccessDenied, kUnreachable, kProtocolError, kStopped };
        Outcome outcome = Outcome::kProtocolError;
        QString message;
        QString result;  // Transmission's "result": "success" or why not
        QJsonObject arguments;
    };
    Call Rpc(const QString& method, const QJsonObject& arguments, std::stop_token stop);

    const SeedingClientConfig config_;
    const WebTimeouts timeouts_;
    std::mutex lock_;
    QByteArray sessionId_;  // guarded by lock_
};
