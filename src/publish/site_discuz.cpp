#include "publish/answer_parsers.h"
#include "publish/body_buffer.h"
#include "publish/form_encoding.h"
#include "publish/site_attempt.h"
#include "publish/site_multipart.h"
#include "publish/site_types.h"
#include "publish/special_forum.h"
#include "support/code_page.h"
#include "support/log_writer.h"
#include "support/split_text.h"

namespace {

const QString kBoundary = QStringLiteral("----------gL6cH2gL6ae0GI3ei4ae0gL6Ij5ae0");
const QString kVerificationCode = QStringLiteral("验证码");

// What the forum tells one attempt on the way to its new thread. A value the forum does not give
// stays empty and is sent empty.
struct ForumTokens {
    QString formhash;    // board page
    QString uploadHash;  // uploader configuration
    QString userId;      // uploader configuration
    QString attachId;    // attachment list
};

// One exchange of the thread's sequence, reading its answer; false after `failureLine`.
bool Step(SiteAttempt& attempt, const QString& path, QByteArrayView body,
          const QString& failureLine) {
    attempt.path = attempt.prefix + path;
    if (attempt.Exchange(body)) return true;
    LogLine(failureLine);
    return false;
}

// The attachment's name: the .torrent's file name with its extension.
QString AttachmentName(const QString& torrentPath) {
    QString folder;
    QString name;
    SplitAtLast(torrentPath, QStringLiteral("/"), folder, name);
    return name;
}

// The uploader's fields as the forum's own upload widget sends them, up to the file's content.
QString UploadHead(const ForumTokens& tokens, const QString& name) {
    const QString end = QStringLiteral("\r\n");
    return FormDataPart(kBoundary, QStringLiteral("Filename")) + name + end +
           FormDataPart(kBoundary, QStringLiteral("uid")) + tokens.userId + end +
           FormDataPart(kBoundary, QStringLiteral("title")) + name + end +
           FormDataPart(kBoundary, QStringLiteral("hash")) + tokens.uploadHash + end +
           FormDataPart(kBoundary, QStringLiteral("proid")) + QStringLiteral("0") + end +
           QStringLiteral("--") + kBoundary +
           QStringLiteral("\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"") +
           QuotedFileName(name) +
           QStringLiteral("\"\r\nContent-Type: application/octet-stream\r\n\r\n");
}

QString UploadTail() {
    return QStringLiteral("\r\n") + FormDataPart(kBoundary, QStringLiteral("Upload")) +
           QStringLiteral("Submit Query\r\n--") + kBoundary;
}

int UploadAttachment(SiteAttempt& attempt, const ForumTokens& tokens) {
    attempt.headers = QStringLiteral("Accept: text/*\r\n") + MultipartContentType(kBoundary);
    attempt.body.Clear();
    AppendCodePagePart(attempt, UploadHead(tokens, AttachmentName(attempt.torrentPath)));
    AppendFileBytes(attempt.body, attempt.torrentPath);
    AppendCodePagePart(attempt, UploadTail());
    if (RequestTooLarge(attempt)) return 0;
    // The upload's answer is not judged; the attachment list tells what the forum kept.
    return Step(attempt, QStringLiteral("/misc.php?action=swfupload&operation=upload&simple=1"),
                attempt.body.Bytes(), QStringLiteral("上传附件失败！"));
}

// The thread's message: the release's name, its magnet link and the attachment. The special
// forum hides both from guests.
QString ThreadMessage(const SiteAttempt& attempt, const QString& attachId, bool special) {
    QString message =
        QStringLiteral("内容简介：") + attempt.torrentName + QStringLiteral("\r\n磁力链接：");
    message += special
                   ? QStringLiteral("[hide]") + attempt.magnetLink + QStringLiteral("[/hide]")
                   : QStringLiteral("[magnet]") + attempt.magnetLink + QStringLiteral("[/magnet]");
    message += QStringLiteral("\r\n");
    message +=
        special ? QStringLiteral("[hide][attach]") + attachId + QStringLiteral("[/attach][/hide]")
                : QStringLiteral("[attach]") + attachId + QStringLiteral("[/attach]");
    return message;
}

// Every value is percent-encoded in the site's charset, so the forum decodes exactly the title
// and the message (with its magnet link's "&" and "%") that were meant. The attachment's key
// carries the id that the forum gave; it is encoded the same way so that it cannot add fields.
QList<FormField> ThreadForm(const SiteAttempt& attempt, const ForumTokens& tokens, bool special) {
    QList<FormField> form = {
        {"formhash", tokens.formhash},
        {"subject", attempt.title},
        {"message", ThreadMessage(attempt, tokens.attachId, special)},
        {"attention_add", QStringLiteral("1")},
        {"typeid", special ? QStringLiteral("3") : QStringLiteral("206")},
    };
    const QByteArray attachKey =
        "attachnew[" + attempt.Encode(tokens.attachId).toPercentEncoding() + ']';
    if (special)
        form.append({attachKey + "[price]", QStringLiteral("2")});
    else
        form.append({attachKey, QString(), true});
    return form;
}

// Whether the thread's answer mentions a verification code anywhere after its first character.
// The word has no letter case, and an exact search keeps double-byte text from matching by
// accident.
bool AsksForVerificationCode(const AnswerBuffer& answer, int mode) {
    if (mode == kCharsetUtf8)
        return QString::fromUtf8(answer.Text()).indexOf(kVerificationCode, 1) >= 0;
    return answer.Text().indexOf(ToCodePage(kVerificationCode), 1) >= 0;
}

}  // namespace

int PostToDiscuz(SiteAttempt& attempt) {
    const int mode = attempt.charsetMode;
    ForumTokens tokens;

    attempt.headers = kFormHeaders;
    if (!Step(attempt, QStringLiteral("/forumdisplay.php?fid=%1").arg(attempt.boardId), {},
              QStringLiteral("获取formhash失败！")))
        return 0;
    tokens.formhash = FindFormhash(attempt.answer.Text(), mode);

    attempt.headers = QStringLiteral("Accept: */*\r\nAccept-Language: zh-CN\r\n");
    if (!Step(attempt, QStringLiteral("/misc.php?action=swfupload&operation=config"), {},
              QStringLiteral("获取hash值和userid失败！")))
        return 0;
    tokens.uploadHash = FindBetween(attempt.answer.Text(), mode, QStringLiteral("<hash>"),
                                    QStringLiteral("</hash>"));
    tokens.userId = FindBetween(attempt.answer.Text(), mode, QStringLiteral("<userid>"),
                                QStringLiteral("</userid>"));

    if (!UploadAttachment(attempt, tokens)) return 0;

    // Still the upload's header block, as the forum's page sends it.
    if (!Step(attempt, QStringLiteral("/ajax.php?action=attachlist&inajax=1&ajaxtarget=attachlist"),
              {}, QStringLiteral("分析附件的id号失败！")))
        return 0;
    tokens.attachId = FindAttachId(attempt.answer.Text(), mode);

    const bool special = IsSpecialForum(attempt.site.domain, ReadSpecialForumDomain());
    const QByteArray threadForm = EncodeFormBody(ThreadForm(attempt, tokens, special), mode);
    attempt.headers = QStringLiteral("Referer:http://") + attempt.host +
                      QStringLiteral(
                          "\r\nAccept-Language: zh-cn\r\n"
                          "Content-Type: application/x-www-form-urlencoded");
    if (!Step(attempt,
              QStringLiteral("/post.php?action=newthread&fid=%1&topicsubmit=yes")
                  .arg(attempt.boardId),
              threadForm, QStringLiteral("发贴失败！")))
        return 0;
    if (AsksForVerificationCode(attempt.answer, mode)) {
        LogLine(QStringLiteral("发贴失败，论坛发贴需要验证码！"));
        return 0;
    }
    return 1;
}
