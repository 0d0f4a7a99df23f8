#include "common/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

int BindLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

bool SendAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

QByteArray ReasonFor(int status) { return status < 400 ? QByteArray("OK") : QByteArray("Status"); }

}  // namespace

QByteArray TestRequest::Header(const QByteArray& name) const {
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    return {};
}

bool TestRequest::HasHeader(const QByteArray& name) const {
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TestResponse TestResponse::With(int status, const QByteArray& body, const HeaderList& headers) {
    TestResponse response;
    response.status = status;
    response.body = body;
    response.headers = headers;
    return response;
}

TestResponse TestResponse::Of(Kind kind) {
    TestResponse response;
    response.kind = kind;
    return response;
}

HttpTestServer::HttpTestServer() {
    handler_ = [](const TestRequest&) { return TestResponse(); };
    listenFd_ = BindLoopback(0);
    if (listenFd_ < 0 || ::listen(listenFd_, 64) != 0) return;
    port_ = BoundPort(listenFd_);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() { Stop(); }

QByteArray HttpTestServer::HostPort() const { return "127.0.0.1:" + QByteArray::number(port_); }

void HttpTestServer::SetHandler(Handler handler) {
    std::lock_guard lock(lock_);
    handler_ = std::move(handler);
}

QList<TestRequest> HttpTestServer::Requests() const {
    std::lock_guard lock(lock_);
    return requests_;
}

int HttpTestServer::RequestCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(requests_.size());
}

bool HttpTestServer::WaitForRequests(int count, int timeoutMs) const {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

void HttpTestServer::Stop() {
    if (stopping_.exchange(true)) return;
    {
        std::lock_guard lock(lock_);
        // shutdown wakes the blocking accept and recv calls; the owners close their sockets.
        if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(lock_);
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) thread.join();
}

int HttpTestServer::ClosedPort() {
    const int fd = BindLoopback(0);
    if (fd < 0) return 0;
    const int port = BoundPort(fd);
    ::close(fd);
    return port;
}

void HttpTestServer::AcceptLoop() {
    while (!stopping_) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard lock(lock_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        openFds_.insert(fd);
        const int connection = ++connectionCount_;
        connectionThreads_.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

void HttpTestServer::Serve(int fd, int connection) {
    QByteArray pending;
    for (;;) {
        TestRequest request;
        if (!ReadRequest(fd, pending, request)) break;
        request.connection = connection;
        Handler handler;
        {
            std::lock_guard lock(lock_);
            requests_.append(request);
            handler = handler_;
        }
        changed_.notify_all();
        if (!Answer(fd, handler(request))) break;
    }
    std::lock_guard lock(lock_);
    openFds_.erase(fd);
    ::close(fd);
}

bool HttpTestServer::ReadRequest(int fd, QByteArray& pending, TestRequest& request) {
    char chunk[65536];
    qsizetype headerEnd;
    while ((headerEnd = pending.indexOf("\r\n\r\n")) < 0) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        pending.append(chunk, got);
    }
    const QList<QByteArray> lines = pending.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
    }
    pending.remove(0, headerEnd + 4);
    while (pending.size() < contentLength) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        pending.append(chunk, got);
    }
    request.body = pending.left(contentLength);
    pending.remove(0, contentLength);
    return true;
}

bool HttpTestServer::WaitUnlessStopped(int ms) {
    std::unique_lock lock(lock_);
    const auto stopped = [this] { return stopping_.load(); };
    if (ms < 0)
        changed_.wait(lock, stopped);
    else
        changed_.wait_for(lock, std::chrono::milliseconds(ms), stopped);
    return !stopping_;
}

QByteArray HttpTestServer::Head(const TestResponse& response, qint64 contentLength) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      (response.reason.isEmpty() ? ReasonFor(response.status) : response.reason) +
                      "\r\n";
    for (const auto& header : response.headers) head += header.first + ": " + header.second + "\r\n";
    return head + "Content-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
}

// The head goes whole because libcurl counts only body bytes as progress: a head sent byte by
// byte would look to the client like no movement at all.
bool HttpTestServer::Trickle(int fd, const TestResponse& response) {
    // A length no trickle reaches, so the client always waits for more.
    const QByteArray head = Head(response, qint64(1) << 40);
    if (!SendAll(fd, head.constData(), head.size())) return false;
    const char byte = 'x';
    while (WaitUnlessStopped(response.trickleMs))
        if (!SendAll(fd, &byte, 1)) return false;
    return false;
}

bool HttpTestServer::Answer(int fd, const TestResponse& response) {
    if (response.delayMs > 0 && !WaitUnlessStopped(response.delayMs)) return false;
    switch (response.kind) {
    case TestResponse::Kind::Stall:
        WaitUnlessStopped(-1);
        return false;
    case TestResponse::Kind::Close:
        return false;
    case TestResponse::Kind::Trickle:
        return Trickle(fd, response);
    default:
        break;
    }
    const QByteArray head = Head(response, response.body.size() + response.fillBytes);
    if (!SendAll(fd, head.constData(), head.size())) return false;

    if (response.kind == TestResponse::Kind::ResetMidBody) {
        const QByteArray half = response.body.left(response.body.size() / 2);
        SendAll(fd, half.constData(), half.size());
        // A zero linger time makes close() send a reset instead of an orderly end.
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return false;
    }
    if (!SendAll(fd, response.body.constData(), response.body.size())) return false;
    const QByteArray fill(65536, 'x');
    for (qint64 left = response.fillBytes; left > 0; left -= fill.size()) {
        if (stopping_) return false;
        if (!SendAll(fd, fill.constData(), std::min<qint64>(left, fill.size()))) return false;
    }
    return true;
}
