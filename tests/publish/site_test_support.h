#pragma once

// What the site-type tests share: torrents of any size, the two charsets of the sites, the header
// block a request was sent with, and a loopback site answering by request target.

#include "common/text_bytes.h"
#include "config/post_settings.h"
#include "publish/torrent_facts.h"
#include "publish/site_charset.h"
#include "publish_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

// A single-file .torrent of `length` bytes (large sizes take few pieces), with an announce URL
// when one is given.
QByteArray TorrentOfSize(const QByteArray& name, qint64 length, const QByteArray& announce = {});

// The headers the request's sender chose: all but those the HTTP layer adds by itself.
HeaderList OwnHeaders(const TestRequest& request);
// A header block ("Name: value" lines separated by "\r\n") as the server reads one.
HeaderList HeaderBlock(const QByteArray& block);

// The site's charset: mode 2 UTF-8, else GBK (the default code page; Gbk() in text_bytes.h).
QByteArray InSiteCharset(const QString& text, int mode);
// A text made in the code page and then, for a UTF-8 site, taken from there to UTF-8.
QByteArray ViaCodePage(const QString& text, int mode);
// A form value as a browser sends it: in the site's charset, percent-encoded.
QByteArray Percent(const QString& text, int mode);

// A probe answer that makes the site a GB site (mode 1) or a UTF-8 site (mode 2).
QByteArray ProbePage(int mode);

// Answers by request target; any other target gets 200 "ok".
using Routes = QMap<QByteArray, TestResponse>;

class SiteTypeTest : public PublishTest {
protected:
    void SetUp() override;

    void Serve(const Routes& routes);
    // Writes a .torrent into the sandbox and reads back what the engine will read of it.
    QString WriteTorrent(const QString& name, const QByteArray& bytes,
                         TorrentFacts* facts = nullptr);
    int Post(const SiteRecord& site, const QString& title, const QString& torrentPath,
             const PostSettings* postSettings = nullptr);
    // Post_error.log's lines so far.
    QStringList PostErrorLines() const;
};
