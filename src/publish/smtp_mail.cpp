/*
 * Sends one mail through a libcurl easy handle. SendMail checks the URL and the receivers, builds
 * the whole message up front with MailText (headers, then the UTF-8 body in base64) and lets
 * libcurl pull it through ReadMessage, which copies it out of an Upload record piece by piece. The
 * same record carries the stop token: WatchStop polls it from libcurl's progress callback, and a
 * stop aborts the transfer and is reported as "stopped" rather than as libcurl's error. Every
 * buffer handed to libcurl is a local of SendMail that outlives curl_easy_perform.
 */
#include "publish/smtp_mail.h"

#include "publish/curl_support.h"
#include "support/system_error_text.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUrl>
#include <QUuid>

#include <cstring>
#include <memory>

namespace {

// sent counts the bytes already handed to libcurl and stays between 0 and message.size(); stopped
// lets SendMail tell an abort it caused from any other failure.
struct Upload {
    QByteArray message;
    qsizetype sent = 0;
    std::stop_token stop;
    bool stopped = false;
};

// libcurl's read callback: copies at most size*count bytes, starting where the last call stopped.
// For a 1000-byte message and 640 bytes of room, the calls give 640, then 360, then 0, and the 0
// ends the upload.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype piece = std::min(room, upload.message.size() - upload.sent);
    if (piece <= 0) return 0;
    std::memcpy(buffer, upload.message.constData() + upload.sent, static_cast<size_t>(piece));
    upload.sent += piece;
    return static_cast<size_t>(piece);
}

// Only called because NOPROGRESS is set to 0; a nonzero return makes libcurl abort the transfer
// with an error. The byte counts are ignored.
int WatchStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& upload = *static_cast<Upload*>(user);
    if (!upload.stop.stop_requested()) return 0;
    upload.stopped = true;
    return 1;
}

// Only the name localhost, in any case, or a literal loopback address counts; no other name is
// resolved, so a host name that points at this machine still needs TLS.
bool IsLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An address as the envelope wants it: <name@host>.
QByteArray Envelope(const QString& address) { return '<' + address.trimmed().toUtf8() + '>'; }

// The body in base64 lines of 76, so that any text passes any server, 8BITMIME or not.
QByteArray Base64Lines(const QByteArray& bytes) {
    // 100 bytes give 136 base64 characters, sent as one line of 76 and one of 60, each ending in
    // CRLF.
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76) lines += encoded.mid(at, 76) + "\r\n";
    return lines;
}

QByteArray MailText(const SmtpSettings& smtp, const QString& subject, const QString& text) {
    const QByteArray from = smtp.from.trimmed().toUtf8();
    // Without '@', indexOf gives -1 and mid(0) takes the whole address; an empty from, or one
    // ending in '@', leaves the domain empty, so the fixed name is used.
    QByteArray domain = from.mid(from.indexOf('@') + 1);
    if (domain.isEmpty()) domain = "tesspar";
    QStringList to;
    for (const QString& address : smtp.to) to.append(address.trimmed());
    QByteArray mail;
    mail +=
        "Date: " + QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    mail += "From: " + from + "\r\n";
    mail += "To: " + to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    // toLatin1 sends the subject as it is, with no encoded-word form, which is why it must be
    // ASCII.
    mail += "Subject: " + subject.toLatin1() + "\r\n";
    mail += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain +
            ">\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: text/plain; charset=UTF-8\r\n";
    mail += "Content-Transfer-Encoding: base64\r\n";
    mail += "\r\n";
    // CRLF is folded to LF first so that it is not doubled; then every LF becomes CRLF. A lone CR
    // stays as it is.
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    mail += Base64Lines(body.toUtf8());
    return mail;
}

MailResult Failed(const QString& message) { return MailResult{0, message}; }

}  // namespace

MailResult SendMail(const SmtpSettings& smtp, const QString& subject, const QString& text,
                    std::chrono::milliseconds timeout, std::stop_token stop) {
    if (stop.stop_requested()) return Failed(QStringLiteral("stopped"));
    // StrictMode makes a malformed URL invalid rather than repaired, so the check below rejects
    // it.
    const QUrl url(smtp.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps"))) {
        return Failed(QStringLiteral("SmtpUrl is not an smtp:// or smtps:// address"));
    }
    if (smtp.to.isEmpty()) return Failed(QStringLiteral("no receiver"));
    InitCurlOnce();
    const CurlHandle curl(curl_easy_init());
    if (!curl) return Failed(QStringLiteral("libcurl could not start"));
    CURL* handle = curl.get();

    Upload upload;
    upload.message = MailText(smtp, subject, text);
    upload.stop = stop;
    char errorText[CURL_ERROR_SIZE] = {};
    // Only scheme, host and port: a path would become the EHLO name.
    const QByteArray urlText = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                            QUrl::RemoveQuery | QUrl::RemoveFragment)
                                   .toEncoded();
    const QByteArray from = Envelope(smtp.from);
    const QByteArray user = smtp.user.toUtf8();
    const QByteArray password = smtp.password.toUtf8();
    CurlList receivers;
    // curl_slist_append returns the new head of the list; release and reset hand it back to
    // receivers after each append.
    for (const QString& address : smtp.to)
        receivers.reset(curl_slist_append(receivers.release(), Envelope(address).constData()));

    curl_easy_setopt(handle, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    // The same timeout bounds connecting and, separately, the whole transfer.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Progress must be on for WatchStop to run; libcurl also calls it while the transfer is idle,
    // which bounds how late a stop is noticed.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, WatchStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &upload);
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, receivers.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE,
                     static_cast<curl_off_t>(upload.message.size()));
    if (!smtp.user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    // smtps is TLS from the start. For smtp, CURLUSESSL_ALL fails the mail when STARTTLS is not
    // offered, while CURLUSESSL_TRY goes on in clear text, and it is used only when no password is
    // sent or the server is local.
    if (scheme == QLatin1String("smtp")) {
        const bool mustEncrypt = !smtp.user.isEmpty() && !IsLoopback(url.host());
        curl_easy_setopt(handle, CURLOPT_USE_SSL,
                         static_cast<long>(mustEncrypt ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    }

    const CURLcode code = curl_easy_perform(handle);
    // Checked before the code, because an aborted transfer also returns a libcurl error code.
    if (upload.stopped) return Failed(QStringLiteral("stopped"));
    if (code == CURLE_OK) return MailResult{1, QString()};
    // The error buffer holds libcurl's more specific text; it stays empty when libcurl wrote
    // nothing, and then the generic text of the code is used.
    QString message =
        errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(code));
    long osError = 0;
    if (curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError) == CURLE_OK && osError != 0)
        message +=
            QStringLiteral(" (") + SystemErrorText(static_cast<int>(osError)) + QLatin1Char(')');
    // A refused login replaces all the detail with one plain reason.
    if (code == CURLE_LOGIN_DENIED)
        message = QStringLiteral("the mail server refused the user or password");
    return Failed(message);
}
