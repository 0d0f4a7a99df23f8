#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

// A one-connection-at-a-time HTTP server on 127.0.0.1 that answers every request with the same
// raw bytes (status line and headers included, exactly as given) and then closes the connection,
// so a client never waits for bytes that will not come. For harnesses that must drive the real
// exchange with an answer of any shape.
class LoopbackAnswerServer {
public:
    LoopbackAnswerServer();
    ~LoopbackAnswerServer();
    LoopbackAnswerServer(const LoopbackAnswerServer&) = delete;
    LoopbackAnswerServer& operator=(const LoopbackAnswerServer&) = delete;

    int Port() const { return port_; }
    void SetAnswer(const QByteArray& raw);

private:
    void AcceptLoop();
    void Serve(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex answerLock_;
    QByteArray answer_;  // guarded by answerLock_
    std::thread thread_;
};
