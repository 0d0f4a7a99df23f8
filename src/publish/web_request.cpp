/*
 * Performs one HTTP or HTTPS exchange with libcurl and returns it as a WebAnswer, with helpers to
 * read its headers and to show a URL without its secrets. SendWebRequest validates the URL and
 * configures an easy handle from the WebRequest. It passes one Transfer to three libcurl
 * callbacks: KeepBody collects the body up to kBodyLimit, KeepHeader collects the headers of the
 * last answer, and WatchStop aborts when the stop token fires. After curl_easy_perform, the flags
 * those callbacks set, and then libcurl's code, decide the answer's status.
 */
#include "publish/web_request.h"

#include "publish/curl_support.h"
#include "support/system_error_text.h"

#include <QUrl>

#include <memory>

namespace {

// State the three callbacks share for one transfer, reached through the user pointer libcurl
// passes back; it lives on SendWebRequest's stack for the length of curl_easy_perform.
struct Transfer {
    QByteArray body;
    WebHeaders headers;
    bool tooLarge = false;
    std::stop_token stop;
    bool stopped = false;
};

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const auto bytes = static_cast<qsizetype>(size * count);
    // The limit is checked before appending, so the body never exceeds kBodyLimit: with 8 MiB
    // minus 10 bytes kept, a 16-byte chunk is refused.
    if (transfer.body.size() + bytes > WebAnswer::kBodyLimit) {
        transfer.tooLarge = true;
        return 0;  // any other count than the one given stops the transfer
    }
    transfer.body.append(data, bytes);
    return size * count;
}

size_t KeepHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    // libcurl hands over one header line per call, ending in CRLF, which trimmed() removes.
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer.headers.clear();  // a new answer (after 100 Continue): only the last one counts
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        transfer.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

// libcurl calls this at least once a second, while connecting as well.
int WatchStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Returning nonzero makes libcurl abort; stopped lets SendWebRequest tell this abort from a
    // network failure.
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.stop.stop_requested()) return 0;
    transfer.stopped = true;
    return 1;
}

// The status stays at its default, kNoAnswer.
WebAnswer NoAnswer(const QString& message) {
    WebAnswer answer;
    answer.message = message;
    return answer;
}

}  // namespace

QByteArray WebAnswer::Header(QByteArrayView name) const {
    // The first of the values, in the order they arrived.
    const QList<QByteArray> values = HeaderValues(name);
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> WebAnswer::HeaderValues(QByteArrayView name) const {
    QList<QByteArray> values;
    // Repeated headers keep every value.
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) values.append(header.second);
    return values;
}

QString ShownUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return QStringLiteral("(not a URL)");
    return parsed
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                  QUrl::RemoveFragment)
        .toString();
}

WebAnswer SendWebRequest(const WebRequest& request, std::stop_token stop) {
    // Checked before any setup, so a stop already requested sends nothing.
    if (stop.stop_requested()) {
        WebAnswer answer = NoAnswer(QStringLiteral("stopped"));
        answer.status = WebAnswer::Status::kStopped;
        return answer;
    }
    const QUrl url(request.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return NoAnswer(QStringLiteral("not an http or https URL: ") + ShownUrl(request.url));
    }
    InitCurlOnce();
    // CurlHandle owns the handle and cleans it up on every return below.
    const CurlHandle curl(curl_easy_init());
    if (!curl) return NoAnswer(QStringLiteral("libcurl could not start"));
    CURL* handle = curl.get();

    Transfer transfer;
    transfer.stop = stop;
    // libcurl writes its detailed message here, so the buffer must outlive curl_easy_perform.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlText = url.toEncoded();
    const QByteArray noProxy = NoProxyList();
    curl_easy_setopt(handle, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOPROXY, noProxy.constData());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // callers run on threads
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Tesspar");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.timeouts.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.total.count()));
    // Progress calls are off by default in libcurl; turning them on is what lets WatchStop run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, WatchStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, KeepHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);

    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    // Without a user no authentication is sent, whatever password is set.
    if (!request.user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }

    CurlList headerList;
    const auto addHeader = [&](const QByteArray& line) {
        // curl_slist_append returns the new head of the list, so ownership is taken from
        // headerList and handed back to it on each append.
        headerList.reset(curl_slist_append(headerList.release(), line.constData()));
    };
    for (const auto& header : request.headers) addHeader(header.first + ": " + header.second);
    // A body sent at once: some API servers never answer the 100 Continue that libcurl waits for.
    addHeader("Expect:");
    // libcurl reads the list during the transfer, so headerList must stay alive until
    // curl_easy_perform returns.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());

    CurlMime mime;
    if (request.method == "POST") {
        // Parts take precedence: a POST with parts ignores body.
        if (!request.parts.isEmpty()) {
            mime.reset(curl_mime_init(handle));
            for (const WebFormPart& part : request.parts) {
                curl_mimepart* field = curl_mime_addpart(mime.get());
                curl_mime_name(field, part.name.constData());
                curl_mime_data(field, part.data.constData(), static_cast<size_t>(part.data.size()));
                if (!part.fileName.isEmpty())
                    curl_mime_filename(field, part.fileName.toUtf8().constData());
                if (!part.contentType.isEmpty())
                    curl_mime_type(field, part.contentType.constData());
            }
            curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
        } else {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            // libcurl does not copy POSTFIELDS, so request.body must stay unchanged until
            // curl_easy_perform returns; the explicit size also allows a body of zero bytes.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.constData());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
        }
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(handle);
    WebAnswer answer;
    // Both callback aborts surface as a failed CURLcode, so the flags are checked first; otherwise
    // a stop or an oversized answer would be reported as no answer.
    if (transfer.stopped) {
        answer.status = WebAnswer::Status::kStopped;
        answer.message = QStringLiteral("stopped");
        return answer;
    }
    if (transfer.tooLarge) {
        answer.status = WebAnswer::Status::kTooLarge;
        answer.message =
            QStringLiteral("the answer is larger than %1 bytes").arg(WebAnswer::kBodyLimit);
        return answer;
    }
    if (code != CURLE_OK) {
        // libcurl's error buffer is used when it holds text, since it is more specific than the
        // generic text for the code.
        QString text = errorText[0] ? QString::fromUtf8(errorText)
                                    : QString::fromUtf8(curl_easy_strerror(code));
        long osError = 0;
        // The OS error, when there is one, is appended in the system's words.
        if (curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError) == CURLE_OK && osError != 0)
            text += QStringLiteral(" (") + SystemErrorText(static_cast<int>(osError)) +
                    QLatin1Char(')');
        answer.message = text;
        return answer;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Any HTTP status, 4xx and 5xx included, counts as answered; the caller judges it.
    answer.status = WebAnswer::Status::kAnswered;
    answer.httpStatus = static_cast<int>(status);
    answer.headers = std::move(transfer.headers);
    answer.body = std::move(transfer.body);
    return answer;
}
