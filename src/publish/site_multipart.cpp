/*
 * Builds the text shared by the multipart bodies of the site types: the Content-Type header line,
 * each field's delimiter and head, a file name fit for quoting, appending a part in the code page,
 * and the check that a built body was not cut short.
 */
#include "publish/site_multipart.h"

#include "publish/site_attempt.h"
#include "support/code_page.h"
#include "support/log_writer.h"

QString MultipartContentType(const QString& boundary) {
    return QStringLiteral("Content-Type: multipart/form-data; boundary=") + boundary;
}

QString FormDataPart(const QString& boundary, const QString& name) {
    return QStringLiteral("--") + boundary +
           QStringLiteral("\r\nContent-Disposition: form-data; name=\"") + name +
           QStringLiteral("\"\r\n\r\n");
}

QString QuotedFileName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("%22"));
    quoted.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    quoted.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return quoted;
}

void AppendCodePagePart(SiteAttempt& attempt, const QString& text) {
    // ToCodePage makes the code-page bytes first; CodePagePart then decides which bytes the site
    // gets.
    attempt.body.Append(attempt.CodePagePart(ToCodePage(text)));
}

bool RequestTooLarge(const SiteAttempt& attempt) {
    // WasCut is the buffer's own record that an Append did not fit; nothing is logged when the
    // body fit.
    if (!attempt.body.WasCut()) return false;
    LogLine(QStringLiteral("请求过大，未发送：") + attempt.torrentPath);
    return true;
}
