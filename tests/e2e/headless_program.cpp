/*
 * Runs the tesspar build for end-to-end tests and watches it from outside. Launch is the one place
 * a process is made: it points the XDG runtime and config folders at the test's home, removes
 * TESSPAR_HOME, appends standard error to a file beside the home and asks the kernel to kill the
 * child when the test process dies. Start and StartWithWindow set window_ before calling Launch,
 * because Launch reads it to choose --headless, and HandOff's second start follows the same flag.
 * Readiness is judged by the single-instance socket answering. TmpfsWrapper and PathSeenBy let a
 * test give the program a private small disk and look into it.
 */
#include "headless_program.h"

#include "app/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/prctl.h>

namespace {

const QString kExecutable = QStringLiteral(TESSPAR_EXECUTABLE);

// The mount is made by a shell inside the new namespace, which then becomes the program, so the
// process the test holds is the program itself.
const QString kMountThenRun =
    QStringLiteral("mount -t tmpfs -o size=\"$1\" tessparfull \"$0\" && shift && exec \"$@\"");

// The state is checked first because waitForFinished returns false for a process that has already
// ended, which would read as a timeout.
bool Ends(QProcess& process, int timeoutMs) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

}  // namespace

// Events are handled between checks, in slices of up to 50 ms, so that QProcess state and socket
// changes reach this thread while waiting; a `done` that turns true only after the time has passed
// still yields false.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

HeadlessProgram::HeadlessProgram(const ProgramHome& home) : home_(home) {}

// Only a process that is still running is killed; an ended one is left as it is.
HeadlessProgram::~HeadlessProgram() {
    if (process_ && process_->state() != QProcess::NotRunning) Kill();
}

std::unique_ptr<QProcess> HeadlessProgram::Launch(const QStringList& wrapper,
                                                  const QStringList& words,
                                                  const QString& errorFile) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.RuntimeFolder());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.ConfigFolder());
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.remove(QStringLiteral("TESSPAR_HOME"));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the output of every start in one file, which StandardError reads back whole.
    process->setStandardErrorFile(errorFile, QIODevice::Append);
    // A test program that dies takes its programs with it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QStringList arguments = QStringList{QStringLiteral("--home"), home_.Path()} + words;
    if (!window_) arguments.prepend(QStringLiteral("--headless"));
    if (wrapper.isEmpty())
        process->start(kExecutable, arguments);
    else
        process->start(wrapper.first(), wrapper.mid(1) + QStringList{kExecutable} + arguments);
    return process;
}

void HeadlessProgram::Start(const QStringList& wrapper) {
    if (process_ && process_->state() != QProcess::NotRunning) Kill();
    window_ = false;
    process_ = Launch(wrapper, {}, home_.File(QStringLiteral("../program-stderr.txt")));
}

void HeadlessProgram::StartWithWindow() {
    if (process_ && process_->state() != QProcess::NotRunning) Kill();
    window_ = true;
    process_ = Launch({}, {}, home_.File(QStringLiteral("../program-stderr.txt")));
}

QString HeadlessProgram::SocketPath() const {
    // The program registers under the empty promotion tag that the tests' options keep.
    return SingleInstance(home_.RuntimeFolder(), QFileInfo(kExecutable).canonicalFilePath(),
                          QString())
        .SocketPath();
}

bool HeadlessProgram::WaitUntilReady(int timeoutMs) {
    const QString socket = SocketPath();
    // Each probe waits at most 200 ms for a connection, then WaitUntil tries again.
    const auto answers = [&] {
        QLocalSocket probe;
        probe.connectToServer(socket);
        return probe.waitForConnected(200);
    };
    // Waiting stops early when the program has ended, and the final IsRunning turns that case into
    // false.
    return WaitUntil([&] { return !IsRunning() || answers(); }, timeoutMs) && IsRunning();
}

int HeadlessProgram::HandOff(const QString& path) {
    auto second = Launch({}, {path}, home_.File(QStringLiteral("../handoff-stderr.txt")));
    // A start that hangs or crashes is killed and reaped, so no second process outlives the call.
    if (!second->waitForFinished(60000) || second->exitStatus() != QProcess::NormalExit) {
        second->kill();
        second->waitForFinished();
        return -1;
    }
    return second->exitCode();
}

bool HeadlessProgram::IsRunning() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

qint64 HeadlessProgram::Pid() const { return process_ ? process_->processId() : 0; }

void HeadlessProgram::Kill() {
    if (!process_) return;
    process_->kill();
    process_->waitForFinished(30000);
}

int HeadlessProgram::Terminate(int timeoutMs) {
    if (!IsRunning()) return -1;
    process_->terminate();
    // A crash or a run past the timeout ends in Kill, which waits up to 30 s for the process to
    // go.
    if (!Ends(*process_, timeoutMs) || process_->exitStatus() != QProcess::NormalExit) {
        Kill();
        return -1;
    }
    return process_->exitCode();
}

QString HeadlessProgram::StandardError() const {
    QFile file(home_.File(QStringLiteral("../program-stderr.txt")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(file.readAll());
}

QStringList TmpfsWrapper(const QString& folder, qint64 bytes, QString* why) {
    // As root a mount namespace is enough; an ordinary user needs a user namespace around it.
    const QList<QStringList> ways = {{QStringLiteral("unshare"), QStringLiteral("-m")},
                                     {QStringLiteral("unshare"), QStringLiteral("-rm")}};
    QStringList failures;
    for (const QStringList& way : ways) {
        const QStringList wrapper =
            way + QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                              kMountThenRun, folder, QString::number(bytes)};
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        // The probe runs `true` behind the wrapper, so exit code 0 means the mount itself worked.
        probe.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral("true")});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return wrapper;
        failures.append(way.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                        QString::fromLocal8Bit(probe.readAll()).trimmed() + probe.errorString());
    }
    if (why) *why = failures.join(QStringLiteral("; "));
    return {};
}

QString PathSeenBy(qint64 pid, const QString& path) {
    // For pid 42 and /tmp/x this gives /proc/42/root/tmp/x, so `path` must be absolute.
    return QStringLiteral("/proc/%1/root%2").arg(pid).arg(path);
}
