/*
 * Drives a Transmission daemon over its JSON RPC: Add hands it a .torrent to seed, and Confirm
 * later checks that the torrent seeds. Add and Confirm each build a method's arguments and go
 * through Rpc. Rpc posts the JSON, handles the session-id handshake and turns the HTTP exchange
 * into a Call. Add and Confirm then map the Call's outcome and Transmission's result string onto
 * their own status enums. The session id is the only state shared between calls and threads; it is
 * held in sessionId_ under lock_. Confirm looks a torrent up by the v1 info-hash that Add returns
 * in its result.
 */
#include "publish/transmission_rpc_client.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Transmission's result string for a call that did what was asked; Add and Confirm compare against
// it exactly.
const QString kSuccess = QStringLiteral("success");

// Builds a failure result that carries only a status and a message; every other field keeps its
// default, so Confirm's early returns report no state or progress.
template <typename Result>
Result FromCall(typename Result::Status status, const QString& message) {
    Result result;
    result.status = status;
    result.message = message;
    return result;
}

// Names Transmission's numeric torrent status for messages. Any other number comes out as "status
// N", including the -1 Confirm uses when the field is missing.
QString StateName(int status) {
    switch (status) {
        case 0:
            return QStringLiteral("stopped");
        case 1:
            return QStringLiteral("check pending");
        case 2:
            return QStringLiteral("checking");
        case 3:
            return QStringLiteral("download pending");
        case 4:
            return QStringLiteral("downloading");
        case 5:
            return QStringLiteral("seed pending");
        case 6:
            return QStringLiteral("seeding");
        default:
            return QStringLiteral("status %1").arg(status);
    }
}

// Transmission's "error" 3 is a local error (data missing, disk full); 1 and 2 are the tracker's
// warnings and errors, which do not keep the client from seeding.
constexpr int kLocalError = 3;

}  // namespace

TransmissionRpcClient::TransmissionRpcClient(SeedingClientConfig config, WebTimeouts timeouts)
    : config_(std::move(config)), timeouts_(timeouts) {}

TransmissionRpcClient::Call TransmissionRpcClient::Rpc(const QString& method,
                                                       const QJsonObject& arguments,
                                                       std::stop_token stop) {
    using Outcome = Call::Outcome;
    Call call;
    // Only scheme, host and port go into messages, so the configured user, password or path never
    // appear in them.
    const QString shown = ShownUrl(config_.url);
    WebRequest request;
    request.url = config_.url;
    request.method = "POST";
    // The RPC envelope is {"method": ..., "arguments": ...}, built once and resent unchanged on
    // each attempt.
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("method"), method},
                                             {QStringLiteral("arguments"), arguments}})
                       .toJson(QJsonDocument::Compact);
    request.user = config_.user;
    request.password = config_.password;
    request.timeouts = timeouts_;
    // A second 409 would mean the daemon restarted between the two calls; one more try then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The id is copied under the lock and the lock is released before sending, so calls on
        // other threads are not held up for the whole network exchange.
        QByteArray sessionId;
        {
            std::lock_guard hold(lock_);
            sessionId = sessionId_;
        }
        // Headers are rebuilt on each attempt so that a retry carries exactly one session id, the
        // latest.
        request.headers = {{"Content-Type", "application/json"}};
        if (!sessionId.isEmpty()) request.headers.append({"X-Transmission-Session-Id", sessionId});
        const WebAnswer answer = SendWebRequest(request, stop);
        if (answer.status == WebAnswer::Status::kStopped) {
            call.outcome = Outcome::kStopped;
            call.message = QStringLiteral("stopped");
            return call;
        }
        if (!answer.Answered()) {
            call.outcome = Outcome::kUnreachable;
            call.message =
                QStringLiteral("Transmission at %1 does not answer: %2").arg(shown, answer.message);
            return call;
        }
        // A 409 is Transmission asking for the id in its header; storing it lets this call and
        // every later call on any thread send it.
        if (answer.httpStatus == 409) {
            const QByteArray fresh = answer.Header("X-Transmission-Session-Id");
            // Without a header to learn from, retrying would only get another 409, so the loop
            // ends at the 409 message below.
            if (fresh.isEmpty()) break;
            std::lock_guard hold(lock_);
            sessionId_ = fresh;
            continue;
        }
        if (answer.httpStatus == 401) {
            call.outcome = Outcome::kAccessDenied;
            call.message =
                QStringLiteral("Transmission at %1 refused the user or password (HTTP 401)")
                    .arg(shown);
            return call;
        }
        if (answer.httpStatus == 403) {
            call.outcome = Outcome::kAccessDenied;
            call.message = QStringLiteral(
                               "Transmission at %1 refuses this address (HTTP 403): see its "
                               "rpc-whitelist")
                               .arg(shown);
            return call;
        }
        // Any other status leaves the outcome at its default, kProtocolError.
        if (answer.httpStatus != 200) {
            call.message = QStringLiteral("Transmission at %1 answered HTTP %2")
                               .arg(shown)
                               .arg(answer.httpStatus);
            return call;
        }
        // A body that is not a JSON object yields an empty object, which the check below rejects.
        const QJsonObject document = QJsonDocument::fromJson(answer.body).object();
        if (!document.value(QStringLiteral("result")).isString()) {
            call.message =
                QStringLiteral("%1 answered something other than Transmission's RPC").arg(shown);
            return call;
        }
        // kDone means only that Transmission answered the call; whether the call succeeded is in
        // result, which the callers check.
        call.outcome = Outcome::kDone;
        call.result = document.value(QStringLiteral("result")).toString();
        call.arguments = document.value(QStringLiteral("arguments")).toObject();
        return call;
    }
    // Reached after three 409 answers in a row, or after a 409 without an id; the outcome stays
    // kProtocolError.
    call.message =
        QStringLiteral("Transmission at %1 kept refusing its own session id (HTTP 409)").arg(shown);
    return call;
}

AddResult TransmissionRpcClient::Add(const QString& torrentPath, const QString& contentPath,
                                     std::stop_token stop) {
    using Status = AddResult::Status;
    const TorrentIdentity identity = ReadTorrentIdentity(torrentPath);
    // A result from ReleaseProblem, when it has one, is returned as is before anything is sent.
    if (const auto problem = ReleaseProblem(identity, contentPath)) return *problem;

    // The .torrent goes inline as base64 in "metainfo", so the daemon does not read the file
    // itself; "paused" comes from the config.
    QJsonObject arguments{
        {QStringLiteral("metainfo"), QString::fromLatin1(identity.metainfo.toBase64())},
        {QStringLiteral("download-dir"), SeedingSaveFolder(contentPath)},
        {QStringLiteral("paused"), config_.paused},
    };
    // Labels go into torrent-add as well, and are set again with torrent-set once the add
    // succeeded.
    if (!config_.labels.isEmpty())
        arguments.insert(QStringLiteral("labels"), QJsonArray::fromStringList(config_.labels));
    const Call call = Rpc(QStringLiteral("torrent-add"), arguments, stop);

    AddResult result;
    // The hash is filled in before any outcome is checked, so every result returned from here on
    // carries it, including kAlreadyThere.
    result.infoHashV1Hex = identity.infoHashV1Hex;
    switch (call.outcome) {
        case Call::Outcome::kDone:
            break;
        case Call::Outcome::kAccessDenied:
            result.status = Status::kAccessDenied;
            break;
        case Call::Outcome::kUnreachable:
            result.status = Status::kUnreachable;
            break;
        case Call::Outcome::kProtocolError:
            result.status = Status::kProtocolError;
            break;
        case Call::Outcome::kStopped:
            result.status = Status::kStopped;
            break;
    }
    // Every outcome other than kDone passes Rpc's message through unchanged.
    if (call.outcome != Call::Outcome::kDone) {
        result.message = call.message;
        return result;
    }
    // Transmission before 2.90 reported a duplicate as a failed result of its own.
    if (call.result.contains(QLatin1String("duplicate"), Qt::CaseInsensitive) ||
        call.arguments.contains(QStringLiteral("torrent-duplicate"))) {
        result.status = Status::kAlreadyThere;
        result.message = QStringLiteral("Transmission has %1 already").arg(identity.name);
        return result;
    }
    // Any other result string counts as a refusal and is quoted in the message.
    if (call.result != kSuccess) {
        result.status = Status::kRejected;
        result.message =
            QStringLiteral("Transmission did not add %1: %2").arg(identity.name, call.result);
        return result;
    }
    // A success without a torrent-added entry is treated as a malformed answer.
    if (!call.arguments.contains(QStringLiteral("torrent-added"))) {
        result.status = Status::kProtocolError;
        result.message = QStringLiteral("Transmission's answer to torrent-add names no torrent");
        return result;
    }
    result.status = Status::kAdded;
    result.message = QStringLiteral("Transmission added %1 in %2")
                         .arg(identity.name, SeedingSaveFolder(contentPath));
    // A failed torrent-set does not undo the add: the status stays kAdded and the message says why
    // the labels were not set. It prefers Rpc's message and falls back to Transmission's result
    // string.
    if (!config_.labels.isEmpty()) {
        const Call labelled =
            Rpc(QStringLiteral("torrent-set"),
                {{QStringLiteral("ids"), QJsonArray{QString::fromLatin1(identity.infoHashV1Hex)}},
                 {QStringLiteral("labels"), QJsonArray::fromStringList(config_.labels)}},
                stop);
        if (labelled.outcome != Call::Outcome::kDone || labelled.result != kSuccess) {
            result.message += QStringLiteral("; its labels were not set: ") +
                              (labelled.message.isEmpty() ? labelled.result : labelled.message);
        }
    }
    return result;
}

ConfirmResult TransmissionRpcClient::Confirm(const QByteArray& infoHashV1Hex,
                                             std::stop_token stop) {
    using Status = ConfirmResult::Status;
    // Only the fields Confirm reads are asked for.
    const QJsonArray fields{QStringLiteral("hashString"), QStringLiteral("name"),
                            QStringLiteral("status"),     QStringLiteral("percentDone"),
                            QStringLiteral("error"),      QStringLiteral("errorString")};
    // The hash is lower-cased for the ids lookup.
    const Call call =
        Rpc(QStringLiteral("torrent-get"),
            {{QStringLiteral("ids"), QJsonArray{QString::fromLatin1(infoHashV1Hex.toLower())}},
             {QStringLiteral("fields"), fields}},
            stop);
    switch (call.outcome) {
        case Call::Outcome::kDone:
            break;
        case Call::Outcome::kAccessDenied:
            return FromCall<ConfirmResult>(Status::kAccessDenied, call.message);
        case Call::Outcome::kUnreachable:
            return FromCall<ConfirmResult>(Status::kUnreachable, call.message);
        case Call::Outcome::kProtocolError:
            return FromCall<ConfirmResult>(Status::kProtocolError, call.message);
        case Call::Outcome::kStopped:
            return FromCall<ConfirmResult>(Status::kStopped, call.message);
    }
    // A failed torrent-get counts as a protocol error, not as a missing torrent.
    if (call.result != kSuccess) {
        return FromCall<ConfirmResult>(
            Status::kProtocolError,
            QStringLiteral("Transmission's torrent-get failed: ") + call.result);
    }
    const QJsonArray torrents = call.arguments.value(QStringLiteral("torrents")).toArray();
    // An empty list means Transmission holds no torrent with that hash.
    if (torrents.isEmpty()) {
        return FromCall<ConfirmResult>(Status::kNotFound,
                                       QStringLiteral("Transmission has no torrent %1")
                                           .arg(QString::fromLatin1(infoHashV1Hex)));
    }
    // ids names a single hash, so only the first entry is read.
    const QJsonObject torrent = torrents.first().toObject();
    // A missing status reads as -1, which matches none of the states below and so yields kNotYet.
    const int status = torrent.value(QStringLiteral("status")).toInt(-1);
    ConfirmResult result;
    result.state = StateName(status);
    result.progress = torrent.value(QStringLiteral("percentDone")).toDouble();
    const bool complete = result.progress >= 1.0;
    const bool checking = status == 1 || status == 2;
    const bool seeding = status == 5 || status == 6;
    const bool pausedAsAsked = status == 0 && config_.paused;
    const int error = torrent.value(QStringLiteral("error")).toInt();
    const QString name = torrent.value(QStringLiteral("name")).toString();
    // For example, name "Show", status 6 and percentDone 0.5 give "Transmission: Show seeding at
    // 50.0%".
    result.message = QStringLiteral("Transmission: %1 %2 at %3%")
                         .arg(name, result.state)
                         .arg(result.progress * 100, 0, 'f', 1);
    // Only a local error adds errorString; tracker warnings and errors (1, 2) stay out of the
    // message.
    if (error == kLocalError) {
        result.message += QStringLiteral(" (") +
                          torrent.value(QStringLiteral("errorString")).toString() +
                          QLatin1Char(')');
    }
    // Worked cases: status 6 at 1.0 with error 2 is confirmed, and status 4 at 1.0 is not yet.
    // Status 0 at 1.0 is confirmed only when the config adds paused. Any status with error 3 is
    // not yet.
    result.status = complete && error != kLocalError && (checking || seeding || pausedAsAsked)
                        ? Status::kConfirmed
                        : Status::kNotYet;
    return result;
}
