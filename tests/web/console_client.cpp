/*
 * Implements the test HTTP client. Send builds a QNetworkRequest from the client's public fields
 * and sends it through its own QNetworkAccessManager. It then waits in a local event loop for the
 * reply or a timeout and copies the status, body and headers into a Reply. Login clears any
 * earlier session, posts the password and keeps the session cookie and CSRF token for later
 * requests.
 */
#include "console_client.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>

namespace {
// The client keeps the cookie itself; the manager's own jar would send it behind the test's back.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Refusing every cookie and offering none stops the manager from storing or adding cookies, so
    // only the Cookie header that Send sets is sent.
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

// Send waits 20 seconds for an answer before it aborts the request.
constexpr int kReplyTimeoutMs = 20000;
}  // namespace

// Headers are searched in the order received, so for a repeated header the first value wins.
QByteArray Reply::Header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// A body that is not a JSON object gives an empty object.
QJsonObject Reply::Json() const { return QJsonDocument::fromJson(body).object(); }

ConsoleClient::ConsoleClient(QString baseUrl, const QSslConfiguration& tls)
    : baseUrl_(std::move(baseUrl)), tls_(tls) {
    // The jar is parented to the manager, which deletes it.
    manager_.setCookieJar(new NoCookies(&manager_));
}

QByteArray ConsoleClient::Bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Reply ConsoleClient::Send(const QByteArray& method, const QString& pathAndQuery,
                          const QByteArray& body) {
    QNetworkRequest request(QUrl(baseUrl_ + pathAndQuery));
    if (!tls_.isNull()) request.setSslConfiguration(tls_);
    // HTTP/2 is turned off, so requests go out as HTTP/1.1.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!sessionCookie.isEmpty())
        request.setRawHeader("Cookie", "tesspar_session=" + sessionCookie);
    if (!csrfToken.isEmpty()) request.setRawHeader("X-CSRF-Token", csrfToken);
    if (!bearerToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearerToken);

    // sendCustomRequest takes any method name, so Send can issue GET, POST, PUT, DELETE or any
    // other method a test passes.
    QNetworkReply* reply = manager_.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Both the finished signal and this timer quit the same loop, so whichever comes first ends
    // exec().
    QTimer::singleShot(kReplyTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();

    Reply answer;
    // A reply still unfinished here means the timer fired. The request is aborted and the reason
    // recorded before the status is read.
    if (!reply->isFinished()) {
        reply->abort();
        answer.transportError = QStringLiteral("no answer in time");
    }
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // Status 0 means no HTTP answer arrived. The reply's error string gives the reason, unless the
    // timeout already did.
    if (answer.status == 0 && answer.transportError.isEmpty())
        answer.transportError = reply->errorString();
    // The reply's data has been copied into the answer, so the reply is freed here.
    delete reply;
    return answer;
}

Reply ConsoleClient::Login(const QString& password) {
    sessionCookie.clear();
    csrfToken.clear();
    const Reply reply =
        Post(QStringLiteral("/api/v1/login"), QJsonObject{{QStringLiteral("password"), password}});
    if (reply.status != 200) return reply;
    const QByteArray cookie = reply.Header("Set-Cookie");
    const QByteArray prefix = "tesspar_session=";
    // Keeps only the value, so "tesspar_session=abc; HttpOnly" gives "abc". Only the first
    // Set-Cookie header is looked at.
    if (cookie.startsWith(prefix)) sessionCookie = cookie.mid(prefix.size()).split(';').first();
    csrfToken = reply.Json().value(QStringLiteral("csrfToken")).toString().toLatin1();
    return reply;
}
