/*
 * Computes a file's CRC-32 by mapping it one window at a time and feeding each view to Crc32Fast.
 * A single process-wide SIGBUS handler is installed on first use, and the previous action is
 * saved. A thread reading a view publishes its jump buffer in the thread-local busGuard. The
 * handler therefore jumps back only on a thread that is reading a view, and chains to the previous
 * handler otherwise.
 */
#include "pipeline/file_crc32.h"

#include "pipeline/crc32_fast.h"
#include "support/crc32.h"

#include <QFile>

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {
// The jump target of the thread that is reading a mapped view right now, if any.
__attribute__((tls_model("initial-exec"))) thread_local sigjmp_buf* busGuard = nullptr;
struct sigaction previousBusAction;
std::once_flag busHandlerOnce;

// The handler runs on the faulting thread, so the thread-local busGuard shows whether the fault
// came from one of this file's reads.
void OnBusError(int signal, siginfo_t* info, void* context) {
    if (sigjmp_buf* guard = busGuard) siglongjmp(*guard, 1);
    // Not ours: let the handler that was there before (or the default) take it.
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        if (previousBusAction.sa_sigaction) {
            previousBusAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    sigaction(SIGBUS, &previousBusAction, nullptr);  // the faulting read repeats and ends the process
}

void InstallBusHandler() {
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    // SA_SIGINFO provides the three-argument form, so info and context can be passed on to an
    // earlier SA_SIGINFO handler.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousBusAction);
}
}  // namespace

bool CrcOfMappedView(const void* view, size_t length, uint32_t& running) {
    std::call_once(busHandlerOnce, InstallBusHandler);
    sigjmp_buf jump;
    // Because the mask is saved, the jump back restores the signal mask in force here. A nonzero
    // return means a SIGBUS hit during Crc32Fast, and `running` is left as it was.
    if (sigsetjmp(jump, 1) != 0) {
        busGuard = nullptr;
        return false;
    }
    // busGuard is set only for the length of the read, so a SIGBUS elsewhere on this thread goes
    // to the previous handler.
    busGuard = &jump;
    const uint32_t result = Crc32Fast(view, length, running);
    busGuard = nullptr;
    running = result;
    return true;
}

uint32_t FileCrc32(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Every failure returns 0, the same value an empty file gets.
    if (fd < 0) return 0;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
        ::close(fd);
        return 0;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const size_t window = Crc32MappingWindow();
    const auto size = static_cast<unsigned long long>(status.st_size);
    uint32_t running = 0xFFFFFFFFu;
    for (unsigned long long offset = 0; offset < size; offset += window) {
        const size_t length = static_cast<size_t>(std::min<unsigned long long>(window, size - offset));
        void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd,
                            static_cast<off_t>(offset));
        if (view == MAP_FAILED) {
            ::close(fd);
            return 0;
        }
        // The view is unmapped before the result is checked, so it is released on both paths.
        const bool complete = CrcOfMappedView(view, length, running);
        ::munmap(view, length);
        if (!complete) {
            ::close(fd);
            return 0;
        }
    }
    ::close(fd);
    // The final inversion closes the register that was opened with 0xFFFFFFFF.
    return running ^ 0xFFFFFFFFu;
}
