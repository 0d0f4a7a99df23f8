#pragma once

// One HTTP exchange with a publishing site, on libcurl (which only http_exchange.cpp sees).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <memory>
#include <stop_token>
#include <vector>

class HttpConnection;

// A dead site must not hold its site lock forever: every request gives up when the connection
// cannot be made in `connect`, or when no byte moves either way for `stall`. A site that trickles
// a byte now and then never stalls, so `request` bounds each exchange whole as well (connection,
// request and answer; for a GET, its redirects too).
struct HttpTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds stall{60000};
    std::chrono::milliseconds request{600000};
};

// The answer buffer of one attempt: room for 1,000,000 bytes of answer, always followed by two
// zero bytes, so the answer can be read as a zero-terminated string and nothing reads past it.
class AnswerBuffer {
public:
    static constexpr qsizetype kCapacity = 1000000;

    AnswerBuffer() : bytes_(kCapacity + 2, '\0') {}
    // The bytes of the last answer read completely (binary-safe).
    QByteArrayView Bytes() const { return QByteArrayView(bytes_.data(), length_); }
    // The answer as a zero-terminated string: up to its first zero byte. The parsers read this.
    QByteArrayView Text() const;
    qsizetype Length() const { return length_; }

    // Room for kCapacity bytes; SetLength (at most kCapacity) puts the two zero bytes after them.
    char* Data() { return bytes_.data(); }
    void SetLength(qsizetype length);
    // Puts `bytes` (cut to the capacity) into the buffer as the last answer.
    void Assign(QByteArrayView bytes);

private:
    std::vector<char> bytes_;
    qsizetype length_ = 0;
};

// One session per publishing attempt: a libcurl handle with its own cookie store (so a login
// carries to the later requests of the attempt and to nothing else), the proxy from the
// environment, and the time-outs above.
//
// Shutdown must not wait for a site: once `stop` is requested, the exchange in flight ends within
// about a second (whatever phase it is in) and every later one fails without being sent. Such an
// exchange fails as a transport failure whose log line says "stopped" where the error code goes;
// the error code is then libcurl's CURLE_ABORTED_BY_CALLBACK (42) and the error text "stopped".
// The default token never stops.
class HttpSession {
public:
    explicit HttpSession(const HttpTimeouts& timeouts = HttpTimeouts(),
                         std::stop_token stop = std::stop_token());
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    bool IsOpen() const;
    // Ends the session; later requests fail.
    void Close();

    // The error of the last failed transfer: a libcurl code (28 after a time-out) and its text,
    // with the system's error text when the failure came from a socket.
    int LastErrorCode() const { return lastErrorCode_; }
    QString LastErrorText() const { return lastErrorText_; }
    // The log line of the last exchange that failed (status, incomplete read or transport), for
    // callers that must repeat it elsewhere.
    QString LastFailureLine() const { return lastFailureLine_; }

    struct Impl;

private:
    friend int HttpPostExchange(std::unique_ptr<HttpConnection>&, const QString&,
                                const QString&, QByteArrayView, AnswerBuffer*, QString*);
    friend int HttpGetUrl(HttpSession&, const QString&, AnswerBuffer&);

    std::unique_ptr<Impl> impl_;
    int lastErrorCode_ = 0;
    QString lastErrorText_;
    QString lastFailureLine_;
};

// A site's host and port within a session. It makes no connection by itself; a transport failure
// of an exchange destroys it.
class HttpConnection {
public:
    HttpConnection(HttpSession& session, const QString& host, int port)
        : session_(session), host_(host), port_(port) {}
    HttpSession& Session() const { return session_; }
    const QString& ServerName() const { return host_; }
    int Port() const { return port_; }

private:
    HttpSession& session_;
    QString host_;
    int port_;
};

// A connection to `host` on `port`; nullptr when the host is not a usable host name or the
// session is closed.
std::unique_ptr<HttpConnection> OpenHttpConnection(HttpSession& session, const QString& host,
                                                   int port);

// POSTs `body` to `path` (which begins with "/" and may carry a query) with the header block
// `headers` (lines separated by "\r\n"). Redirects are never followed. Returns 1 when the status
// is 100 to 400 and, with an answer buffer, the whole answer fitted into it (then followed by two
// zero bytes); 0 otherwise, after its log line. `location` receives the Location header's value
// (empty when there is none). A transport failure (refused, reset, time-out, stop) destroys the
// connection, which the caller then must not use.
int HttpPostExchange(std::unique_ptr<HttpConnection>& connection, const QString& headers,
                     const QString& path, QByteArrayView body, AnswerBuffer* answer,
                     QString* location);

// GETs a full http or https URL, following redirects, into `answer`. 0 on a 2xx answer that fitted;
// -1 for no answer, another status or an answer too long for the buffer; otherwise the libcurl
// error code of the failure (28 after a time-out, 42 when stopped). Logs nothing.
int HttpGetUrl(HttpSession& session, const QString& url, AnswerBuffer& answer);
