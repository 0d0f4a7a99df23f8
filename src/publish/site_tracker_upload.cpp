#include "publish/answer_parsers.h"
#include "publish/body_buffer.h"
#include "publish/site_attempt.h"
#include "publish/site_multipart.h"
#include "publish/site_types.h"
#include "support/log_writer.h"

#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QUrl>

namespace {

const QString kBoundary = QStringLiteral("---------------------------7da1092c50342");
const QString kRefreshStart = QStringLiteral("meta http-equiv=\"refresh\" content=\"1;url=");
const QString kRefreshEnd = QStringLiteral("\"/>");
const QString kMySqlErrorTitle = QStringLiteral("<title>MySQL 错误</title>");

using Fields = QList<QPair<QString, QString>>;

// A release whose .nfo is gone is uploaded without one. The shared record forgets the path too,
// unless it has moved on to another release meanwhile.
void ForgetMissingNfo(SiteAttempt& attempt) {
    const QString nfo = attempt.postSettings.nfo;
    if (nfo.isEmpty() || QFileInfo(nfo).isFile()) return;
    attempt.postSettings.nfo.clear();
    if (!attempt.sharedPostSettings || !attempt.latestPostSettings) return;
    attempt.latestPostSettings->Update([&nfo](PostSettings& shared) {
        if (shared.nfo == nfo) shared.nfo.clear();
    });
}

// Each field as "\r\n", the delimiter line, its head and its value.
QString FieldParts(const Fields& fields) {
    QString parts;
    for (const auto& [key, value] : fields)
        parts += QStringLiteral("\r\n") + FormDataPart(kBoundary, key) + value;
    return parts;
}

QString FileHead(const QString& key, const QString& fileName, const QString& contentType) {
    return QStringLiteral("--") + kBoundary +
           QStringLiteral("\r\nContent-Disposition: form-data; name=\"") + key +
           QStringLiteral("\"; filename=\"") + QuotedFileName(fileName) +
           QStringLiteral("\"\r\nContent-Type: ") + contentType + QStringLiteral("\r\n\r\n");
}

// Up to the .torrent's content: the size limit and the file part, named by its full local path.
QString UploadHead(const SiteAttempt& attempt) {
    return FormDataPart(kBoundary, QStringLiteral("MAX_FILE_SIZE")) +
           QStringLiteral("2097152\r\n") +
           FileHead(QStringLiteral("file"), attempt.torrentPath,
                    QStringLiteral("application/x-bittorrent"));
}

// The names and descriptions, up to the .nfo's content.
QString UploadMiddle(const PostSettings& post) {
    const Fields fields = {
        {QStringLiteral("name"), post.name},         {QStringLiteral("enname"), post.enname},
        {QStringLiteral("descr"), post.descr},       {QStringLiteral("poster"), post.poster},
        {QStringLiteral("imdb"), post.imdb},         {QStringLiteral("imdburl"), post.imdburl},
        {QStringLiteral("subtitle"), post.subtitle},
    };
    return FieldParts(fields) + QStringLiteral("\r\n") +
           FileHead(QStringLiteral("nfo"), post.nfo, QStringLiteral("application/octet-stream"));
}

// The classification and the tracker's options; the body ends with a delimiter line.
QString UploadLast(const PostSettings& post) {
    const Fields fields = {
        {QStringLiteral("strip"), post.strip},
        {QStringLiteral("type"), post.type},
        {QStringLiteral("typemedium"), post.typemedium},
        {QStringLiteral("typecodec"), post.typecodec},
        {QStringLiteral("typeaudio"), post.typeaudio},
        {QStringLiteral("typeresolution"), post.typeresolution},
        {QStringLiteral("genre"), post.genre},
        {QStringLiteral("movie[]"), post.movie},
        {QStringLiteral("request"), post.request},
        {QStringLiteral("uplver"), post.uplver},
        {QStringLiteral("vip"), post.vip},
        {QStringLiteral("scene"), post.scene},
        {QStringLiteral("countstats"), post.countstats},
        {QStringLiteral("timelimits"), post.timelimits},
        {QStringLiteral("dlpercentor"), post.dlpercentor},
        {QStringLiteral("multiplicator"), post.multiplicator},
    };
    return FieldParts(fields) + QStringLiteral("\r\n--") + kBoundary;
}

// The upload failed after it was sent: Post_error.log gets the system's text of a transport
// failure, or else the exchange's own failure line.
int UploadFailed(const SiteAttempt& attempt) {
    const QString systemText = attempt.connection ? QString() : attempt.session->LastErrorText();
    WriteLogLine(systemText.size() > 1 ? systemText : attempt.session->LastFailureLine(),
                 PostErrorLog());
    LogLine(QStringLiteral("发贴失败！"));
    return -1;
}

// The Location of the upload's answer as a full URL: a relative one is taken from the upload's
// own address, as a browser would.
QString LocationUrl(const SiteAttempt& attempt) {
    const QString& location = attempt.location;
    if (location.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        location.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return location;
    QString base = QStringLiteral("http://") + attempt.host;
    if (attempt.port != 80) base += QLatin1Char(':') + QString::number(attempt.port);
    return QUrl(base + attempt.path).resolved(QUrl(location)).toString();
}

}  // namespace

int UploadToTracker(SiteAttempt& attempt) {
    ForgetMissingNfo(attempt);
    const PostSettings& post = attempt.postSettings;
    attempt.headers = QStringLiteral("Accept: text/*\r\n") + MultipartContentType(kBoundary);
    attempt.path = attempt.prefix + QStringLiteral("/takeupload.php");

    attempt.body.Clear();
    AppendCodePagePart(attempt, UploadHead(attempt));
    AppendFileBytes(attempt.body, attempt.torrentPath);
    AppendCodePagePart(attempt, UploadMiddle(post));
    AppendFileBytes(attempt.body, post.nfo);
    AppendCodePagePart(attempt, UploadLast(post));
    if (RequestTooLarge(attempt)) return 0;

    if (!attempt.Exchange(attempt.body.Bytes(), true)) return UploadFailed(attempt);
    if (attempt.charsetMode == kCharsetUtf8 &&
        QString::fromUtf8(attempt.answer.Text()).contains(kMySqlErrorTitle)) {
        LogLine(QStringLiteral("MySql错误，可能已经有相关资源存在！"));
        return -1;
    }
    if (!attempt.location.isEmpty() &&
        HttpGetUrl(*attempt.session, LocationUrl(attempt), attempt.answer) != 0) {
        LogLine(QStringLiteral("寻找转向地址失败！"));
        return -1;
    }
    const QString address =
        FindBetween(attempt.answer.Text(), attempt.charsetMode, kRefreshStart, kRefreshEnd);
    if (address.isEmpty()) {
        LogLine(QStringLiteral("转向地址未捕获到！"));
        return -1;
    }

    // Only a torrent that downloads back confirms the upload; its bytes are not kept.
    attempt.headers = QStringLiteral("Accept: */*\r\n");
    attempt.path = attempt.prefix + QStringLiteral("/") + address;
    if (!attempt.Exchange({})) {
        LogLine(QStringLiteral("下载种子失败！"));
        return -1;
    }
    return 1;
}
