#include "loopback_answer_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
// The request is read before answering: closing a socket with unread bytes resets the connection,
// and the client would then see a reset instead of the answer under test.
void ReadRequest(int connection) {
    QByteArray request;
    char buffer[4096];
    // Stays -1 until the end of the head is first found; it then becomes the Content-Length value,
    // or 0 without that header, and is never parsed again.
    qsizetype bodyNeeded = -1;
    while (true) {
        pollfd ready{connection, POLLIN, 0};
        // Two seconds without data end the read, so a client that sends less body than it
        // announced cannot hold the server for longer than that.
        if (::poll(&ready, 1, 2000) <= 0) return;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, got);
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (headEnd < 0) continue;
        if (bodyNeeded < 0) {
            bodyNeeded = 0;
            const QByteArray head = request.left(headEnd).toLower();
            // The head is lower-cased, so the header matches in any case, and it is searched from
            // the "\r\n" before it; 17 is the length of "\r\ncontent-length:". For example, "POST
            // / HTTP/1.1\r\nContent-Length: 5" gives " 5", trimmed to 5.
            const qsizetype at = head.indexOf("\r\ncontent-length:");
            if (at >= 0) {
                const qsizetype valueAt = at + 17;
                const qsizetype lineEnd = head.indexOf("\r\n", valueAt);
                bodyNeeded =
                    head.mid(valueAt, lineEnd < 0 ? -1 : lineEnd - valueAt).trimmed().toLongLong();
            }
        }
        // Example: the head ends at offset 40, so the body starts at 44; once 49 bytes are read, a
        // length of 5 is satisfied.
        if (request.size() - (headEnd + 4) >= bodyNeeded) return;
    }
}
}  // namespace

LoopbackAnswerServer::LoopbackAnswerServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // On failure port_ stays 0 and no thread starts, so the destructor has nothing to join.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0)
        return;
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackAnswerServer::~LoopbackAnswerServer() {
    stopping_ = true;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    // The join comes before the close, so the accept thread never polls a closed descriptor.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void LoopbackAnswerServer::SetAnswer(const QByteArray& raw) {
    std::lock_guard lock(answerLock_);
    answer_ = raw;
}

void LoopbackAnswerServer::AcceptLoop() {
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        // The short timeout makes the loop see stopping_ within 200 ms even when no client
        // connects.
        if (::poll(&ready, 1, 200) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Serve(connection);
    }
}

void LoopbackAnswerServer::Serve(int connection) {
    ReadRequest(connection);
    QByteArray answer;
    {
        std::lock_guard lock(answerLock_);
        // Copied under the lock so sending does not hold it, and a SetAnswer during the send
        // cannot change the bytes half way.
        answer = answer_;
    }
    qsizetype sent = 0;
    while (sent < answer.size()) {
        const ssize_t wrote = ::send(connection, answer.constData() + sent,
                                     static_cast<size_t>(answer.size() - sent), MSG_NOSIGNAL);
        // An error or a closed peer ends the answer early; the half-close and drain below still
        // run.
        if (wrote <= 0) break;
        sent += wrote;
    }
    ::shutdown(connection, SHUT_WR);
    // Lets the client read to the end before the socket goes.
    char drain[512];
    pollfd ready{connection, POLLIN, 0};
    // Stops when the client closes, errors, or sends nothing for a second.
    while (::poll(&ready, 1, 1000) > 0 && ::recv(connection, drain, sizeof drain, 0) > 0) {
    }
    ::close(connection);
}
