#include "publish/site_attempt.h"
#include "publish/site_multipart.h"
#include "publish/site_types.h"

namespace {

const QString kBoundary = QStringLiteral("---------------------------8da013e013a");

// Title, category, magnet link and size; the post's text is the title again. The whole form,
// boundaries included, goes out in the site's charset.
QString TorrentSiteForm(const SiteAttempt& attempt) {
    const QString separator = QStringLiteral("\r\n");
    return FormDataPart(kBoundary, QStringLiteral("topic_title")) + attempt.title + separator +
           FormDataPart(kBoundary, QStringLiteral("class_id")) + QString::number(attempt.boardId) +
           separator + FormDataPart(kBoundary, QStringLiteral("topic_magnet")) +
           attempt.magnetLink + separator + FormDataPart(kBoundary, QStringLiteral("file_size")) +
           SizeText(attempt.totalSize) + separator +
           FormDataPart(kBoundary, QStringLiteral("topic_data")) + attempt.title +
           QStringLiteral("\r\n\r\n\r\n");
}

}  // namespace

QString SizeText(qint64 totalSize) {
    // Megabytes in single precision, the way the sites have always been given them.
    const float megabytes = static_cast<float>(static_cast<double>(totalSize) / 1048576.0);
    if (megabytes > 1024.0f)
        return QString::asprintf("%.2fGB", static_cast<double>(megabytes / 1024.0f));
    return QString::asprintf("%.2fMB", static_cast<double>(megabytes));
}

int PostToTorrentSite(SiteAttempt& attempt) {
    attempt.formText = TorrentSiteForm(attempt);
    attempt.headers =
        QStringLiteral("Accept-Language: zh-cn\r\n") + MultipartContentType(kBoundary);
    attempt.path = attempt.prefix + QStringLiteral("/do.php?op=post");
    attempt.body.Clear();
    attempt.body.Append(attempt.Encode(attempt.formText));
    if (RequestTooLarge(attempt)) return 0;
    // The answer is not judged: a site that shows an error page has still answered.
    return attempt.Exchange(attempt.body.Bytes()) ? 1 : 0;
}
