#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// One request to the console and its answer, as plain values: the server library stays inside
// web_console.cpp, and the API can be driven without a socket.
struct ConsoleRequest {
    QByteArray method;                         // "GET", "POST", ...
    QString path;                              // decoded, without the query
    QList<std::pair<QString, QString>> query;  // decoded, in the order sent
    QByteArray body;
    QString remoteAddress;
    QByteArray authorization;  // the Authorization header
    QByteArray cookie;         // the Cookie header
    QByteArray csrfToken;      // the X-CSRF-Token header
    bool secure = false;       // arrived over TLS
};

struct ConsoleResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;  // besides those every answer carries
};
