/*
 * Helpers shared by the site-posting tests: synthetic bencoded torrents, header filtering and
 * parsing for comparing requests, and encoders that give text in a site's charset (mode 2 UTF-8,
 * other modes GBK). The SiteTypeTest fixture serves routes, writes torrents and calls PostToSite
 * against the local server's port.
 */
#include "site_test_support.h"

#include "common/text_bytes.h"

#include "config/post_settings.h"
#include "publish/post_to_site.h"
#include "support/code_page.h"
#include "support/text_file_reader.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray TorrentOfSize(const QByteArray& name, qint64 length, const QByteArray& announce) {
    qint64 pieceLength = 16384;
    while (length / pieceLength > 200) pieceLength *= 2;
    const qint64 pieces = std::max<qint64>(1, (length + pieceLength - 1) / pieceLength);
    // An empty announce leaves the announce key out entirely.
    const QByteArray tracker =
        announce.isEmpty() ? QByteArray()
                           : "8:announce" + QByteArray::number(announce.size()) + ':' + announce;
    return 'd' + tracker + "4:infod6:lengthi" + QByteArray::number(length) + "e4:name" +
           QByteArray::number(name.size()) + ':' + name + "12:piece lengthi" +
           QByteArray::number(pieceLength) + "e6:pieces" + QByteArray::number(pieces * 20) + ':' +
           QByteArray(pieces * 20, 'h') + "ee";
}

HeaderList OwnHeaders(const TestRequest& request) {
    HeaderList own;
    for (const auto& header : request.headers) {
        const QByteArray name = header.first.toLower();
        // Host, User-Agent, Content-Length and Cookie are dropped whatever their letter case, so
        // expected blocks list only the remaining headers.
        if (name != "host" && name != "user-agent" && name != "content-length" && name != "cookie")
            own.append(header);
    }
    return own;
}

HeaderList HeaderBlock(const QByteArray& block) {
    HeaderList headers;
    for (const QByteArray& line : block.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Splitting on '\n' and trimming removes the "\r" of "\r\n" blocks. Lines with no colon,
        // or with the colon at position 0, are skipped.
        if (colon > 0) headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

QByteArray InSiteCharset(const QString& text, int mode) {
    return mode == 2 ? text.toUtf8() : Gbk(text);
}

QByteArray ViaCodePage(const QString& text, int mode) {
    if (mode != 2) return Gbk(text);
    QStringDecoder decoder("GBK");
    // For mode 2 the text is encoded to GBK and decoded back first, so the UTF-8 result is the
    // text as it reads after passing through the GBK code page.
    return QString(decoder.decode(Gbk(text))).toUtf8();
}

QByteArray Percent(const QString& text, int mode) {
    return InSiteCharset(text, mode).toPercentEncoding();
}

QByteArray ProbePage(int mode) {
    return mode == 2 ? "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                     : "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">";
}

void SiteTypeTest::SetUp() {
    PublishTest::SetUp();
    SetCodePage(QStringLiteral("GBK"));
}

void SiteTypeTest::Serve(const Routes& routes) {
    server_.SetHandler([routes](const TestRequest& request) {
        // Targets with no route are answered with 200 "ok".
        return routes.value(request.target, TestResponse::With(200, "ok"));
    });
}

QString SiteTypeTest::WriteTorrent(const QString& name, const QByteArray& bytes,
                                   TorrentFacts* facts) {
    const QString path = sandbox_.Write(name, bytes);
    if (facts) {
        // Loading the facts is checked as an expectation, but the path is returned either way.
        EXPECT_EQ(LoadTorrentFacts(path, *facts), 1);
    }
    return path;
}

int SiteTypeTest::Post(const SiteRecord& site, const QString& title, const QString& torrentPath,
                       const PostSettings* postSettings) {
    return PostToSite(Context(), site, title, site.boardId, torrentPath, postSettings, server_.Port());
}

QStringList SiteTypeTest::PostErrorLines() const {
    TextFileReader file(1);
    if (!file.Open(sandbox_.File(QStringLiteral("Post_error.log")), TextFileReader::modeRead))
        return {QStringLiteral("<Post_error.log not opened>")};
    QStringList lines;
    QString line;
    while (file.ReadString(line)) lines.append(line);
    return lines;
}
