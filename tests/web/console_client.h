#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QString>

// One answer as the client received it.
struct Reply {
    int status = 0;  // 0: no HTTP answer (transportError says why)
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QString transportError;

    // The first value of a header, the name compared ignoring case; empty when absent.
    QByteArray Header(const QByteArray& name) const;
    QJsonObject Json() const;
};

// A browser or script talking to the console through QNetworkAccessManager, one request at a
// time, on the thread that made it (it runs an event loop per request). Cookies are kept by hand,
// so a test decides exactly what is sent: the session cookie, the CSRF token and a bearer token.
class ConsoleClient {
public:
    explicit ConsoleClient(QString baseUrl, const QSslConfiguration& tls = QSslConfiguration());

    Reply Send(const QByteArray& method, const QString& pathAndQuery,
               const QByteArray& body = QByteArray());
    Reply Get(const QString& pathAndQuery) { return Send("GET", pathAndQuery); }
    Reply Post(const QString& path, const QJsonObject& body) {
        return Send("POST", path, Bytes(body));
    }
    Reply Put(const QString& path, const QJsonObject& body) {
        return Send("PUT", path, Bytes(body));
    }
    Reply Delete(const QString& pathAndQuery) { return Send("DELETE", pathAndQuery); }

    // POST /api/v1/login; on success the session cookie and the CSRF token are kept.
    Reply Login(const QString& password);

    static QByteArray Bytes(const QJsonObject& object);

    QByteArray contentType = "application/json";  // of a request that has a body
    QByteArray sessionCookie;                     // the value of tesspar_session
    QByteArray csrfToken;
    QByteArray bearerToken;

private:
    QString baseUrl_;
    QSslConfiguration tls_;
    QNetworkAccessManager manager_;
};
