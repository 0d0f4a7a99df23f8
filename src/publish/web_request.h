#pragma once

// One HTTP request to a program's web API (seeding clients, notification receivers), on libcurl
// (which only web_request.cpp sees). Unlike http_exchange.h, which speaks to publishing sites in
// their old ways, this one takes full http/https URLs, sends any status back to the caller and
// hands over the answer's headers, which the APIs carry their session keys in.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <stop_token>

using WebHeaders = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body: a plain field, or a file when fileName is set.
struct WebFormPart {
    QByteArray name;
    QByteArray data;
    QString fileName;
    QByteArray contentType;
};

// A receiver that does not answer must not hold its caller: the connection must be made within
// `connect`, and the whole exchange ends after `total`.
struct WebTimeouts {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds total{60000};
};

struct WebRequest {
    QString url;                // http:// or https://
    QByteArray method = "GET";  // GET or POST
    WebHeaders headers;         // sent as given
    QByteArray body;            // POST body, unless parts are given
    QList<WebFormPart> parts;   // a multipart/form-data POST when not empty
    QString user;               // basic authentication when not empty
    QString password;           // never written into any text this module gives back
    WebTimeouts timeouts;
};

struct WebAnswer {
    enum class Status {
        kAnswered,  // an HTTP answer came, whatever its status code
        kNoAnswer,  // refused, unreachable, timed out, broken, or not a usable URL
        kTooLarge,  // the answer exceeded kBodyLimit
        kStopped,   // the stop token ended it
    };
    static constexpr qsizetype kBodyLimit = 8 * 1024 * 1024;

    Status status = Status::kNoAnswer;
    int httpStatus = 0;
    WebHeaders headers;  // of the last answer received
    QByteArray body;
    QString message;  // why there was no answer (libcurl's and the system's text)

    bool Answered() const { return status == Status::kAnswered; }
    // The first value of a header, compared without case; empty when absent.
    QByteArray Header(QByteArrayView name) const;
    QList<QByteArray> HeaderValues(QByteArrayView name) const;
};

// Sends the request; never throws. A stop request ends it within about a second.
WebAnswer SendWebRequest(const WebRequest& request, std::stop_token stop);

// scheme://host:port of a URL, for log lines and messages: a webhook's path or query may hold its
// secret, and the user part a password.
QString ShownUrl(const QString& url);
