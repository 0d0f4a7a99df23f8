#include "publish/http_exchange.h"

#include "publish/curl_support.h"
#include "support/log_writer.h"
#include "support/system_error_text.h"

#include <QStringList>

#include <cstring>

struct HttpSession::Impl {
    CurlHandle curl;
    HttpTimeouts timeouts;
    std::stop_token stop;
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

using Clock = std::chrono::steady_clock;

// What one transfer saw. The callbacks below fill it while curl_easy_perform runs.
struct Transfer {
    char* destination = nullptr;  // nullptr: the body is not wanted
    qsizetype length = 0;
    bool overflow = false;   // the answer did not fit; the transfer was stopped
    bool discarded = false;  // the body was not wanted; the transfer was stopped at its start
    QByteArray location;     // of the last response seen
    Clock::time_point lastMove;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    std::chrono::milliseconds stall{0};
    bool stalled = false;
    std::stop_token stop;
    bool stopped = false;
};

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer.destination == nullptr) {
        transfer.discarded = true;
        return 0;  // any other count than `bytes` stops the transfer
    }
    if (transfer.length + static_cast<qsizetype>(bytes) > AnswerBuffer::kCapacity) {
        transfer.overflow = true;
        return 0;
    }
    std::memcpy(transfer.destination + transfer.length, data, bytes);
    transfer.length += static_cast<qsizetype>(bytes);
    return bytes;
}

size_t KeepLocation(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const QByteArrayView line(data, static_cast<qsizetype>(size * count));
    static constexpr char kLocation[] = "Location:";
    constexpr qsizetype kLocationSize = sizeof kLocation - 1;
    if (line.startsWith("HTTP/"))
        transfer.location.clear();  // a new response (after 100 Continue or a redirect)
    else if (line.size() >= kLocationSize && qstrnicmp(line.data(), kLocation, kLocationSize) == 0)
        transfer.location = line.sliced(kLocationSize).trimmed().toByteArray();
    return size * count;
}

// libcurl calls this about once a second even while nothing moves, while connecting as well, and
// more often while data moves: a stop is seen within a second, whether bytes move or not.
int WatchTransfer(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.stop.stop_requested()) {
        transfer.stopped = true;
        return 1;
    }
    const auto now = Clock::now();
    if (down != transfer.lastDown || up != transfer.lastUp) {
        transfer.lastDown = down;
        transfer.lastUp = up;
        transfer.lastMove = now;
        return 0;
    }
    if (now - transfer.lastMove < transfer.stall) return 0;
    transfer.stalled = true;
    return 1;
}

// Paths come from the operator's domain and from site answers: bytes that cannot stand in a
// request line are percent-encoded, everything else is sent as it is.
QByteArray RequestTarget(const QString& path) {
    QByteArray target;
    const QByteArray bytes = path.toUtf8();
    if (!bytes.startsWith('/')) target += '/';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f)
            target += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            target += c;
    }
    return target;
}

// The header block's lines; curl's own Accept and form Content-Type are suppressed when the
// block does not name them, so a request carries the headers the caller gave and no others.
curl_slist* HeaderList(const QString& block) {
    curl_slist* list = nullptr;
    bool accept = false;
    bool contentType = false;
    for (const QString& line : block.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString name = line.section(QLatin1Char(':'), 0, 0).trimmed();
        accept = accept || name.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0;
        contentType =
            contentType || name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0;
        list = curl_slist_append(list, line.toUtf8().constData());
    }
    if (!accept) list = curl_slist_append(list, "Accept:");
    if (!contentType) list = curl_slist_append(list, "Content-Type:");
    // Bodies over 1 MB would otherwise wait for a 100 Continue that old site software never sends.
    return curl_slist_append(list, "Expect:");
}

CURLcode Perform(HttpSession::Impl& impl, Transfer& transfer) {
    CURL* curl = impl.curl.get();
    transfer.stall = impl.timeouts.stall;
    transfer.stop = impl.stop;
    transfer.lastMove = Clock::now();
    impl.errorText[0] = '\0';
    // Once the stop is requested nothing is sent, whatever libcurl would do before it first calls
    // the progress callback.
    if (transfer.stop.stop_requested()) {
        transfer.stopped = true;
        return CURLE_ABORTED_BY_CALLBACK;
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepLocation);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    return curl_easy_perform(curl);
}

long ResponseStatus(CURL* curl) {
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    return status;
}

}  // namespace

QByteArrayView AnswerBuffer::Text() const {
    return QByteArrayView(bytes_.data(), static_cast<qsizetype>(strnlen(bytes_.data(), length_)));
}

void AnswerBuffer::SetLength(qsizetype length) {
    length_ = std::clamp<qsizetype>(length, 0, kCapacity);
    bytes_[length_] = '\0';
    bytes_[length_ + 1] = '\0';
}

void AnswerBuffer::Assign(QByteArrayView bytes) {
    const qsizetype length = std::min<qsizetype>(bytes.size(), kCapacity);
    if (length > 0) std::memcpy(bytes_.data(), bytes.data(), length);
    SetLength(length);
}

HttpSession::HttpSession(const HttpTimeouts& timeouts, std::stop_token stop)
    : impl_(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl_->timeouts = timeouts;
    impl_->stop = std::move(stop);
    impl_->curl.reset(curl_easy_init());
    CURL* curl = impl_->curl.get();
    if (curl == nullptr) return;
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // the session's own cookie store
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);     // several attempts run on threads
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tesspar");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, impl_->errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    // libcurl ends the transfer with CURLE_OPERATION_TIMEDOUT, the code a stall gives as well.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.request.count()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchTransfer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, NoProxyList().constData());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
}

HttpSession::~HttpSession() { Close(); }

bool HttpSession::IsOpen() const { return impl_->curl != nullptr; }

void HttpSession::Close() {
    impl_->curl.reset();
}

namespace {

const QString kStoppedText = QStringLiteral("stopped");

// Keeps the failure on the session so that callers can show the error text.
int NoteFailure(HttpSession::Impl& impl, CURLcode code, const Transfer& transfer, int& codeOut,
                QString& textOut) {
    if (transfer.stopped) {
        // Our own decision: no libcurl or system text belongs to it.
        codeOut = CURLE_ABORTED_BY_CALLBACK;
        textOut = kStoppedText;
        return codeOut;
    }
    codeOut = transfer.stalled ? CURLE_OPERATION_TIMEDOUT : code;
    QString text = transfer.stalled ? QStringLiteral("no data for %1 ms").arg(transfer.stall.count())
                   : impl.errorText[0] ? QString::fromUtf8(impl.errorText)
                                       : QString::fromUtf8(curl_easy_strerror(code));
    long osError = 0;
    if (impl.curl && curl_easy_getinfo(impl.curl.get(), CURLINFO_OS_ERRNO, &osError) == CURLE_OK &&
        osError != 0) {
        text += QStringLiteral(" (") + SystemErrorText(static_cast<int>(osError)) + QLatin1Char(')');
    }
    textOut = text;
    return codeOut;
}

}  // namespace

std::unique_ptr<HttpConnection> OpenHttpConnection(HttpSession& session, const QString& host,
                                                   int port) {
    if (!session.IsOpen() || host.isEmpty() || port <= 0 || port > 65535) return nullptr;
    for (const QChar c : host)
        if (c.unicode() <= 0x20 || QStringLiteral("/\\?#@:[]%\"").contains(c)) return nullptr;
    CURLU* url = curl_url();
    const QByteArray text = "http://" + host.toUtf8() + ':' + QByteArray::number(port) + '/';
    const bool usable = url != nullptr && curl_url_set(url, CURLUPART_URL, text.constData(), 0) == CURLUE_OK;
    curl_url_cleanup(url);
    if (!usable) return nullptr;
    return std::make_unique<HttpConnection>(session, host, port);
}

int HttpPostExchange(std::unique_ptr<HttpConnection>& connection, const QString& headers,
                     const QString& path, QByteArrayView body, AnswerBuffer* answer,
                     QString* location) {
    LogLine(path);
    if (!connection) return 0;
    HttpSession& session = connection->Session();
    const QString server = connection->ServerName();
    const auto failure = [&](const QString& line) {
        session.lastFailureLine_ = line;
        LogLine(line);
        return 0;
    };
    // `reason` is the libcurl error code, or "stopped".
    const auto transportFailure = [&](const QString& reason) {
        failure(server + QStringLiteral(" catch异常！  lasterror:") + reason);
        connection.reset();
        return 0;
    };
    const auto codeFailure = [&](int code) { return transportFailure(QString::number(code)); };
    if (!session.IsOpen()) {
        session.lastErrorCode_ = CURLE_FAILED_INIT;
        session.lastErrorText_ = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return codeFailure(CURLE_FAILED_INIT);
    }

    HttpSession::Impl& impl = *session.impl_;
    CURL* curl = impl.curl.get();
    const QByteArray url = "http://" + server.toUtf8() + ':' + QByteArray::number(connection->Port()) +
                           RequestTarget(path);
    const CurlList headerList(HeaderList(headers));
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.isEmpty() ? "" : body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);

    Transfer transfer;
    transfer.destination = answer ? answer->Data() : nullptr;
    const CURLcode code = Perform(impl, transfer);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    const long status = ResponseStatus(curl);
    const bool stoppedByUs = code == CURLE_WRITE_ERROR && (transfer.overflow || transfer.discarded);
    if (code != CURLE_OK && !stoppedByUs)
        NoteFailure(impl, code, transfer, session.lastErrorCode_, session.lastErrorText_);

    // Whatever part of the answer came, a stopped exchange is not to be taken as done; the
    // status may even be the previous exchange's when this one was never sent.
    if (transfer.stopped) return transportFailure(kStoppedText);
    if (status == 0 && code != CURLE_OK) return codeFailure(session.lastErrorCode_);
    if (status < 100 || status > 400) {
        return failure(server + QStringLiteral(" 提交数据出错：") + QString::number(status));
    }
    LogLine(server + QStringLiteral(" http响应：") + QString::number(status));
    if (location) *location = QString::fromUtf8(transfer.location);
    if (answer == nullptr) return 1;
    if (transfer.overflow) {
        return failure(QStringLiteral("读取http文件不完整！"));
    }
    if (code != CURLE_OK) return codeFailure(session.lastErrorCode_);
    answer->SetLength(transfer.length);
    return 1;
}

int HttpGetUrl(HttpSession& session, const QString& url, AnswerBuffer& answer) {
    if (!session.IsOpen()) return -1;
    HttpSession::Impl& impl = *session.impl_;
    const bool full = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                      url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!full) {
        session.lastErrorCode_ = CURLE_URL_MALFORMAT;
        session.lastErrorText_ = QString::fromUtf8(curl_easy_strerror(CURLE_URL_MALFORMAT));
        return CURLE_URL_MALFORMAT;
    }
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://")) + 3;
    const qsizetype pathStart = url.indexOf(QLatin1Char('/'), schemeEnd);
    const QByteArray target =
        pathStart < 0 ? url.toUtf8() : url.left(pathStart).toUtf8() + RequestTarget(url.mid(pathStart));
    CURL* curl = impl.curl.get();
    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);

    Transfer transfer;
    transfer.destination = answer.Data();
    const CURLcode code = Perform(impl, transfer);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    const long status = ResponseStatus(curl);
    if (transfer.overflow) return -1;
    if (code != CURLE_OK)
        return NoteFailure(impl, code, transfer, session.lastErrorCode_, session.lastErrorText_);
    if (status < 200 || status > 299) return -1;
    answer.SetLength(transfer.length);
    return 0;
}
