#pragma once

// Everything one publishing attempt on one site holds while it holds the site's lock. PostToSite
// fills it, runs the charset probe and the login on it, then hands it to the entry point of the
// site's type (site_types.h), and frees it when the attempt ends.

#include "config/post_settings.h"
#include "config/site_record.h"
#include "publish/body_buffer.h"
#include "publish/charset_mode.h"
#include "publish/http_exchange.h"
#include "publish/site_registry.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The header block of the probe, the login and the requests that do not set their own.
inline const QString kFormHeaders =
    QStringLiteral("Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");

struct SiteAttempt {
    // The release on this site.
    SiteRecord site;
    QString title;  // already shaped for the site's type
    int boardId = 0;
    QString torrentPath;
    // The release's post fields: its own copy, or (sharedPostSettings) a copy of the latest
    // prepared record taken when the attempt began. A change meant for that record goes to
    // latestPostSettings as well.
    PostSettings postSettings;
    bool sharedPostSettings = false;
    LatestPostSettings* latestPostSettings = nullptr;

    // The run's per-site state (locks, charset modes).
    SiteRegistry* sites = nullptr;

    // From the .torrent file.
    QString magnetLink;
    QString torrentName;
    qint64 totalSize = 0;

    // Where the site is: every request path begins with the prefix ("" or "/segment").
    QString host;
    QString prefix;
    int port = 80;
    int charsetMode = kCharsetUnknown;  // known once the probe has run (this or an earlier attempt)

    // One session with its own cookie store per attempt; the connection is destroyed by a
    // transport failure, after which the attempt must end.
    std::unique_ptr<HttpSession> session;
    std::unique_ptr<HttpConnection> connection;

    // Allocated once per attempt and reused by every request of it.
    BodyBuffer body;
    AnswerBuffer answer;

    // The request being made: header block, path, form text (before encoding) and the Location
    // of the last answer when one was asked for.
    QString headers;
    QString path;
    QString formText;
    QString location;

    // POSTs `requestBody` to `path` with `headers` through the attempt's connection, reading the
    // answer into `answer` (and its Location into `location` when wantLocation). 1 or 0, as
    // HttpPostExchange.
    int Exchange(QByteArrayView requestBody, bool wantLocation = false) {
        return HttpPostExchange(connection, headers, path, requestBody, &answer,
                                wantLocation ? &location : nullptr);
    }
    // A text in the site's charset (UTF-8 in mode 2, else the code page).
    QByteArray Encode(const QString& text) const { return EncodeForSite(text, charsetMode); }
    // A part built in the code page, as the site takes it (mode 2: re-encoded as UTF-8).
    QByteArray CodePagePart(const QByteArray& codePageBytes) const {
        return CodePagePartForSite(codePageBytes, charsetMode);
    }
};
