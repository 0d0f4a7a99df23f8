/*
 * Talks to qBittorrent's Web API for one configured client. Login posts the form credentials and
 * stores the SID cookie; Api prefixes the base URL, adds Referer, Origin and Cookie headers, logs
 * in when no session is held, and logs in again once after a 403. Add uploads the .torrent as a
 * multipart form and, on "Fails.", polls Confirm to tell a duplicate from a refusal. Confirm looks
 * the torrent up by hash and judges its state and progress. sid_ and loggedIn_ are shared between
 * threads under lock_, which is never held while a request is being sent.
 */
#include "publish/qbittorrent_client.h"

#include "support/stop_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// How long a torrent qBittorrent took may stay out of its list, and how often it is looked for.
constexpr std::chrono::milliseconds kListingDelay{5000};
// With 5000 and 250, Add's polling loop runs at most 20 times after its first Confirm, so at most
// 21 lookups in all.
constexpr std::chrono::milliseconds kListingPoll{250};

// Fills in only status and message; every other field keeps its default.
template <typename Result>
Result Failure(typename Result::Status status, const QString& message) {
    Result result;
    result.status = status;
    result.message = message;
    return result;
}

// Percent-encodes the value so that a password holding "&" or "=" cannot split the form body, e.g.
// "a&b" becomes "a%26b"; the name is used as given.
QByteArray FormField(const QByteArray& name, const QString& value) {
    return name + '=' + QUrl::toPercentEncoding(value);
}

// The SID cookie of a Set-Cookie header ("SID=...; HttpOnly; path=/"); empty when it is another.
QByteArray SidOf(const QByteArray& setCookie) {
    // Takes the first "name=value" pair before any attribute, e.g. "SID=abc; HttpOnly; path=/"
    // gives "SID=abc" and then "abc".
    const QByteArray pair = setCookie.split(';').first().trimmed();
    return pair.startsWith("SID=") ? pair.mid(4) : QByteArray();
}

// Confirm accepts a complete torrent only in these states, or in a paused state when it was added
// paused; any other state counts as not yet ready.
const QStringList kSeedingStates{QStringLiteral("uploading"), QStringLiteral("stalledUP"),
                                 QStringLiteral("queuedUP"), QStringLiteral("forcedUP")};
const QStringList kCheckingStates{QStringLiteral("checkingUP"), QStringLiteral("checkingDL"),
                                  QStringLiteral("checkingResumeData")};
// qBittorrent 5 says "stopped" where 4 said "paused".
const QStringList kPausedStates{QStringLiteral("pausedUP"), QStringLiteral("stoppedUP")};

}  // namespace

QbittorrentClient::QbittorrentClient(SeedingClientConfig config, WebTimeouts timeouts)
    : config_(std::move(config)), timeouts_(timeouts) {}

QString QbittorrentClient::BaseUrl() const {
    QString base = config_.url;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

QbittorrentClient::Call QbittorrentClient::Login(std::stop_token stop) {
    using Outcome = Call::Outcome;
    Call call;
    const QString shown = ShownUrl(config_.url);
    WebRequest request;
    request.url = BaseUrl() + QStringLiteral("/api/v2/auth/login");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Referer", ShownUrl(config_.url).toUtf8()},
                       {"Origin", ShownUrl(config_.url).toUtf8()}};
    request.body =
        FormField("username", config_.user) + '&' + FormField("password", config_.password);
    request.timeouts = timeouts_;
    call.answer = SendWebRequest(request, stop);
    const WebAnswer& answer = call.answer;
    if (answer.status == WebAnswer::Status::kStopped) {
        call.outcome = Outcome::kStopped;
        call.message = QStringLiteral("stopped");
    } else if (!answer.Answered()) {
        call.outcome = Outcome::kUnreachable;
        call.message =
            QStringLiteral("qBittorrent at %1 does not answer: %2").arg(shown, answer.message);
    } else if (answer.httpStatus == 403) {
        call.outcome = Outcome::kAccessDenied;
        call.message = QStringLiteral(
                           "qBittorrent at %1 has banned this address after failed logins "
                           "(HTTP 403)")
                           .arg(shown);
    } else if (answer.httpStatus == 200 && answer.body.trimmed() == "Ok.") {
        QByteArray sid;
        // The first Set-Cookie header that carries a SID wins; later ones are still scanned but
        // cannot replace it.
        for (const QByteArray& cookie : answer.HeaderValues("Set-Cookie"))
            if (sid.isEmpty()) sid = SidOf(cookie);
        // The lock covers only the shared session fields; the request above was sent without it.
        std::lock_guard hold(lock_);
        sid_ = sid;  // none when qBittorrent lets this address in without a login
        loggedIn_ = true;
        call.outcome = Outcome::kAnswered;
    } else if (answer.httpStatus == 200 && answer.body.trimmed() == "Fails.") {
        call.outcome = Outcome::kAccessDenied;
        call.message = QStringLiteral("qBittorrent at %1 refused the user or password").arg(shown);
    } else if (answer.httpStatus == 401) {
        call.outcome = Outcome::kAccessDenied;
        call.message = QStringLiteral(
                           "qBittorrent at %1 refused the request (HTTP 401): its Web UI "
                           "may check another host name than %1")
                           .arg(shown);
    } else {
        // The outcome stays at the Call default, kProtocolError, for any answer not matched above.
        call.message = QStringLiteral("%1 answered the login with HTTP %2, not as qBittorrent does")
                           .arg(shown)
                           .arg(answer.httpStatus);
    }
    return call;
}

// The request is taken by value: its url is a path that gets the base URL prepended here, and its
// headers are rebuilt for each attempt.
QbittorrentClient::Call QbittorrentClient::Api(WebRequest request, std::stop_token stop) {
    using Outcome = Call::Outcome;
    const QString shown = ShownUrl(config_.url);
    request.url = BaseUrl() + request.url;
    request.timeouts = timeouts_;
    // Each attempt starts again from the caller's own headers; without this the second attempt
    // would carry the first attempt's Referer, Origin and Cookie twice.
    const WebHeaders ownHeaders = request.headers;
    // At most two sends. The first logs in only when no session is held; the second always logs in
    // first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool loggedIn = false;
        {
            std::lock_guard hold(lock_);
            // The flag is copied under the lock and the lock released, so a slow login or request
            // never blocks other threads.
            loggedIn = loggedIn_;
        }
        // The first call logs in; a 403 means the session ended (qBittorrent restarted, or the
        // session timed out), so the second call logs in again.
        if (!loggedIn || attempt > 0) {
            Call login = Login(stop);
            // A failed login is returned as it is, with the login's answer and message.
            if (login.outcome != Outcome::kAnswered) return login;
        }
        QByteArray sid;
        {
            std::lock_guard hold(lock_);
            // Copied because another thread may replace the SID after logging in again.
            sid = sid_;
        }
        request.headers = ownHeaders;
        request.headers.append({"Referer", shown.toUtf8()});
        request.headers.append({"Origin", shown.toUtf8()});
        // No Cookie header is sent when the login gave no SID.
        if (!sid.isEmpty()) request.headers.append({"Cookie", "SID=" + sid});
        Call call;
        call.answer = SendWebRequest(request, stop);
        if (call.answer.status == WebAnswer::Status::kStopped) {
            call.outcome = Outcome::kStopped;
            call.message = QStringLiteral("stopped");
            return call;
        }
        if (!call.answer.Answered()) {
            call.outcome = Outcome::kUnreachable;
            call.message = QStringLiteral("qBittorrent at %1 does not answer: %2")
                               .arg(shown, call.answer.message);
            return call;
        }
        if (call.answer.httpStatus == 403) {
            // Clearing the flag also makes other threads log in before their next call.
            std::lock_guard hold(lock_);
            loggedIn_ = false;
            continue;
        }
        // Every other HTTP status, such as 500 or 415, counts as answered; callers judge the
        // status and body themselves.
        call.outcome = Outcome::kAnswered;
        return call;
    }
    // Reached only when the answer after a fresh login was 403 again.
    Call refused;
    refused.outcome = Outcome::kAccessDenied;
    refused.message =
        QStringLiteral("qBittorrent at %1 refused the call after a fresh login (HTTP 403)")
            .arg(shown);
    return refused;
}

AddResult QbittorrentClient::Add(const QString& torrentPath, const QString& contentPath,
                                 std::stop_token stop) {
    using Status = AddResult::Status;
    const TorrentIdentity identity = ReadTorrentIdentity(torrentPath);
    // A problem found with the torrent or its content returns before qBittorrent is contacted.
    if (const auto problem = ReleaseProblem(identity, contentPath)) return *problem;
    const QString saveFolder = SeedingSaveFolder(contentPath);
    const auto yesNo = [](bool value) { return value ? QByteArray("true") : QByteArray("false"); };

    WebRequest request;
    request.url = QStringLiteral("/api/v2/torrents/add");
    request.method = "POST";
    // The torrent part carries the metainfo bytes under the file name "<name>.torrent"; the others
    // are plain fields with no file name or content type.
    request.parts = {
        {"torrents", identity.metainfo, identity.name + QStringLiteral(".torrent"),
         "application/x-bittorrent"},
        {"savepath", saveFolder.toUtf8(), QString(), QByteArray()},
        {"paused", yesNo(config_.paused), QString(), QByteArray()},
        {"skip_checking", yesNo(config_.skipCheck), QString(), QByteArray()},
        {"autoTMM", "false", QString(), QByteArray()},
        {"contentLayout", "Original", QString(), QByteArray()},
    };
    // Optional fields are left out when empty; labels are joined by commas, e.g. ["movies", "hd"]
    // gives "movies,hd".
    if (!config_.category.isEmpty())
        request.parts.append({"category", config_.category.toUtf8(), QString(), QByteArray()});
    if (!config_.labels.isEmpty())
        request.parts.append(
            {"tags", config_.labels.join(QLatin1Char(',')).toUtf8(), QString(), QByteArray()});

    const Call call = Api(request, stop);
    AddResult result;
    // The hash is set on every result, failures included.
    result.infoHashV1Hex = identity.infoHashV1Hex;
    result.message = call.message;
    switch (call.outcome) {
        case Call::Outcome::kAnswered:
            break;
        case Call::Outcome::kAccessDenied:
            result.status = Status::kAccessDenied;
            return result;
        case Call::Outcome::kUnreachable:
            result.status = Status::kUnreachable;
            return result;
        case Call::Outcome::kProtocolError:
            result.status = Status::kProtocolError;
            return result;
        case Call::Outcome::kStopped:
            result.status = Status::kStopped;
            return result;
    }
    const int httpStatus = call.answer.httpStatus;
    const QByteArray body = call.answer.body.trimmed();
    if (httpStatus == 200 && body == "Ok.") {
        result.status = Status::kAdded;
        result.message =
            QStringLiteral("qBittorrent added %1 in %2").arg(identity.name, saveFolder);
        return result;
    }
    if (httpStatus == 200 && body == "Fails.") {
        // qBittorrent gives no reason; whether it has the torrent tells a duplicate from a refusal.
        // It adds in the background, so a torrent handed over just before may not be listed yet.
        ConfirmResult present = Confirm(identity.infoHashV1Hex, stop);
        for (auto waited = std::chrono::milliseconds::zero();
             present.status == ConfirmResult::Status::kNotFound && waited < kListingDelay;
             waited += kListingPoll) {
            // A stop ends the polling early; the result is then judged on the last lookup.
            if (!SleepUnlessStopped(stop, kListingPoll)) break;
            present = Confirm(identity.infoHashV1Hex, stop);
        }
        if (present.status == ConfirmResult::Status::kNotFound) {
            result.status = Status::kRejected;
            result.message = QStringLiteral("qBittorrent did not add %1 (it answered \"Fails.\")")
                                 .arg(identity.name);
        } else if (present.status == ConfirmResult::Status::kConfirmed ||
                   present.status == ConfirmResult::Status::kNotYet) {
            result.status = Status::kAlreadyThere;
            result.message = QStringLiteral("qBittorrent has %1 already").arg(identity.name);
        } else {
            result.status = Status::kRejected;
            result.message =
                QStringLiteral("qBittorrent did not add %1, and could not be asked why: %2")
                    .arg(identity.name, present.message);
        }
        return result;
    }
    if (httpStatus == 415) {
        result.status = Status::kRejected;
        // At most 300 bytes of the body are kept as the reason.
        result.message = QStringLiteral("qBittorrent refused %1: %2")
                             .arg(identity.name, QString::fromUtf8(body.left(300)));
        return result;
    }
    result.status = Status::kProtocolError;
    result.message = QStringLiteral("qBittorrent answered the upload with HTTP %1").arg(httpStatus);
    return result;
}

ConfirmResult QbittorrentClient::Confirm(const QByteArray& infoHashV1Hex, std::stop_token stop) {
    using Status = ConfirmResult::Status;
    WebRequest request;
    // The hash is lowercased before it is sent.
    request.url = QStringLiteral("/api/v2/torrents/info?hashes=") +
                  QString::fromLatin1(infoHashV1Hex.toLower());
    const Call call = Api(request, stop);
    switch (call.outcome) {
        case Call::Outcome::kAnswered:
            break;
        case Call::Outcome::kAccessDenied:
            return Failure<ConfirmResult>(Status::kAccessDenied, call.message);
        case Call::Outcome::kUnreachable:
            return Failure<ConfirmResult>(Status::kUnreachable, call.message);
        case Call::Outcome::kProtocolError:
            return Failure<ConfirmResult>(Status::kProtocolError, call.message);
        case Call::Outcome::kStopped:
            return Failure<ConfirmResult>(Status::kStopped, call.message);
    }
    const QJsonDocument document = QJsonDocument::fromJson(call.answer.body);
    // A body that is not JSON gives a null document, which is not an array, so it is reported as a
    // protocol error along with any status other than 200.
    if (call.answer.httpStatus != 200 || !document.isArray()) {
        return Failure<ConfirmResult>(
            Status::kProtocolError,
            QStringLiteral("qBittorrent answered torrents/info with HTTP %1")
                .arg(call.answer.httpStatus));
    }
    const QJsonArray torrents = document.array();
    // An empty list is how Add's polling learns that the torrent is not there.
    if (torrents.isEmpty()) {
        return Failure<ConfirmResult>(Status::kNotFound,
                                      QStringLiteral("qBittorrent has no torrent %1")
                                          .arg(QString::fromLatin1(infoHashV1Hex)));
    }
    // Only the first entry is read, since the query names a single hash.
    const QJsonObject torrent = torrents.first().toObject();
    ConfirmResult result;
    result.state = torrent.value(QStringLiteral("state")).toString();
    result.progress = torrent.value(QStringLiteral("progress")).toDouble();
    result.message = QStringLiteral("qBittorrent: %1 %2 at %3%")
                         .arg(torrent.value(QStringLiteral("name")).toString(), result.state)
                         .arg(result.progress * 100, 0, 'f', 1);
    const bool complete = result.progress >= 1.0;
    const bool active =
        kSeedingStates.contains(result.state) || kCheckingStates.contains(result.state);
    const bool pausedAsAsked = config_.paused && kPausedStates.contains(result.state);
    // Examples: progress 1.0 in "stalledUP" is confirmed; progress 1.0 in "pausedUP" is kNotYet
    // unless Paused is set; progress 0.99 in "uploading" is kNotYet.
    result.status = complete && (active || pausedAsAsked) ? Status::kConfirmed : Status::kNotYet;
    return result;
}
