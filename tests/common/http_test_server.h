#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as the server read it.
struct TestRequest {
    QByteArray method;
    QByteArray target;  // path and query, exactly as sent
    HeaderList headers; // in the order sent, names as sent
    QByteArray body;
    int connection = 0; // the accepted connection that carried it, counted from 1

    // The first value of a header, the name compared ignoring case; empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
};

// What the server does with one request.
struct TestResponse {
    enum class Kind {
        Normal,        // status line, headers, body
        Stall,         // read the request, then send nothing until the server stops
        ResetMidBody,  // announce the whole body, send half of it, then reset the connection
        Close,         // close the connection without a byte of answer
        Trickle,       // status line and headers, then a body without end, one byte every
                       // trickleMs, until the client leaves or the server stops
    };
    int status = 200;
    QByteArray reason;   // empty: "OK" or "Status"
    HeaderList headers;  // Content-Length is added
    QByteArray body;
    qint64 fillBytes = 0;  // this many 'x' bytes follow the body, streamed (huge answers)
    int delayMs = 0;       // waited before the answer starts
    int trickleMs = 100;   // Trickle: the wait before each byte of the body
    Kind kind = Kind::Normal;

    static TestResponse With(int status, const QByteArray& body = QByteArray(),
                             const HeaderList& headers = HeaderList());
    static TestResponse Of(Kind kind);
};

// A scriptable HTTP/1.1 server on 127.0.0.1 and a free port, inside the test process. It accepts
// on its own thread and serves every connection on a thread of its own (keep-alive honoured), so
// a handler may block one connection while others go on. Every request is recorded before the
// handler sees it. The handler runs on connection threads and must be safe to call concurrently.
class HttpTestServer {
public:
    using Handler = std::function<TestResponse(const TestRequest&)>;

    HttpTestServer();  // listening when constructed
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    // "127.0.0.1:port", for site domains and URLs.
    QByteArray HostPort() const;
    // Replaces the handler; the default answers 200 with an empty body.
    void SetHandler(Handler handler);

    QList<TestRequest> Requests() const;
    int RequestCount() const;
    // Waits until at least `count` requests were recorded; false on time-out.
    bool WaitForRequests(int count, int timeoutMs) const;

    // Stops accepting, ends stalled answers, closes every connection and joins all threads.
    void Stop();

    // A loopback port where nothing listens (connections are refused).
    static int ClosedPort();

private:
    void AcceptLoop();
    void Serve(int fd, int connection);
    bool ReadRequest(int fd, QByteArray& pending, TestRequest& request);
    bool Answer(int fd, const TestResponse& response);
    static QByteArray Head(const TestResponse& response, qint64 contentLength);
    bool Trickle(int fd, const TestResponse& response);
    bool WaitUnlessStopped(int ms);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    Handler handler_;
    QList<TestRequest> requests_;
    std::set<int> openFds_;
    std::vector<std::thread> connectionThreads_;
    int connectionCount_ = 0;
};
