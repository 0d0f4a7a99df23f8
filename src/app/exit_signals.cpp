/*
 * Turns SIGINT and SIGTERM into the ExitRequested signal through a non-blocking socket pair. The
 * handler writes one byte to the write end, and a QSocketNotifier on the read end calls OnSignal
 * in the event loop, which drains the pair and emits the signal there.
 */
#include "app/exit_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
// The handler reads this, so it is atomic; -1 makes the handler write nothing, as it is before
// construction and after destruction.
std::atomic<int> writeEnd{-1};
struct sigaction previousInt;
struct sigaction previousTerm;

void OnExitSignal(int) {
    // write may change errno, and the interrupted code must find it as it left it.
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}
}  // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    // On failure pipe_ stays {-1, -1}, no handler is installed, and the destructor returns at
    // once.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipe_) != 0) return;
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ExitSignals::OnSignal);

    struct sigaction action = {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

ExitSignals::~ExitSignals() {
    if (pipe_[0] < 0) return;
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    writeEnd = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void ExitSignals::OnSignal() {
    char bytes[16];
    // Several signals may have left several bytes; all are read so the notifier does not fire
    // again for old ones.
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    emit ExitRequested();
}
