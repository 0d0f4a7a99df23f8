#include "publish/body_buffer.h"
#include "publish/site_attempt.h"
#include "publish/site_multipart.h"
#include "publish/site_types.h"
#include "support/log_writer.h"

namespace {

const QString kBoundary = QStringLiteral("---------------------------7da399271603de");

// The fields before the file: the upload command, the category and the file part's head, whose
// file name is the .torrent's full local path.
QString BtMasterHead(const SiteAttempt& attempt) {
    return FormDataPart(kBoundary, QStringLiteral("op")) + QStringLiteral("upload\r\n") +
           FormDataPart(kBoundary, QStringLiteral("sort_id")) + QString::number(attempt.boardId) +
           QStringLiteral("\r\n--") + kBoundary +
           QStringLiteral("\r\nContent-Disposition: form-data; name=\"bt_file\"; filename=\"") +
           QuotedFileName(attempt.torrentPath) +
           QStringLiteral("\"\r\nContent-Type: application/x-bittorrent\r\n\r\n");
}

// The fields after the file: title, introduction with the magnet link, the team flag, and the
// delimiter line that ends the body.
QString BtMasterTail(const SiteAttempt& attempt) {
    return QStringLiteral("\r\n") + FormDataPart(kBoundary, QStringLiteral("title")) +
           attempt.title + QStringLiteral("\r\n") +
           FormDataPart(kBoundary, QStringLiteral("intro")) + attempt.torrentName +
           QStringLiteral("\r\n磁力链接：") + attempt.magnetLink + QStringLiteral("\r\n") +
           FormDataPart(kBoundary, QStringLiteral("team_resource")) + QStringLiteral("1\r\n--") +
           kBoundary;
}

}  // namespace

int PostToBtMaster(SiteAttempt& attempt) {
    attempt.path = attempt.prefix + QStringLiteral("/user.php");
    attempt.headers = QStringLiteral("Accept: */*\r\n") + MultipartContentType(kBoundary);
    attempt.body.Clear();
    AppendCodePagePart(attempt, BtMasterHead(attempt));
    AppendFileBytes(attempt.body, attempt.torrentPath);
    AppendCodePagePart(attempt, BtMasterTail(attempt));
    if (RequestTooLarge(attempt)) return 0;
    if (!attempt.Exchange(attempt.body.Bytes())) {
        LogLine(QStringLiteral("发贴失败！"));
        return 0;
    }
    return 1;
}
