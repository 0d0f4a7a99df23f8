#include "common/ftp_test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// pure-ftpd forces its client limit down to half the passive ports; 16 ports allow 8 sessions.
constexpr int kPassivePorts = 16;
constexpr int kMaxClients = kPassivePorts / 2;
// Below Linux's ephemeral range (32768 and up), so outgoing connections do not take them.
constexpr int kLowestPort = 20000;
constexpr int kHighestPort = 32000;
constexpr int kLaunchAttempts = 3;
constexpr int kBannerTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kHookLockTimeoutMs = 120000;

const char kUploadPipe[] = "/var/run/pure-ftpd.upload.pipe";

QString FindProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name,
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

bool CanBind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A control port followed by kPassivePorts passive ports, all free right now. Another process
// may still take one before pure-ftpd binds it; Start retries then.
int PickPortBlock() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int base = kLowestPort + QRandomGenerator::global()->bounded(
                                           kHighestPort - kLowestPort - kPassivePorts);
        bool free = true;
        for (int port = base; free && port <= base + kPassivePorts; ++port) free = CanBind(port);
        if (free) return base;
    }
    return 0;
}

// Connects to the control port and reads the greeting; true once its last line ("220 ...")
// arrived and it names Pure-FTPd, so a stranger that took the port does not pass.
bool AnswersWithBanner(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool greeted = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        QByteArray banner;
        const QDeadlineTimer deadline(2000);
        while (!deadline.hasExpired()) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0) break;
            char chunk[512];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            banner.append(chunk, got);
            if (banner.startsWith("220") &&
                (banner.contains("\n220 ") || banner.startsWith("220 ")) && banner.endsWith('\n')) {
                greeted = banner.contains("Pure-FTPd");
                break;
            }
        }
        if (greeted) ::send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
    }
    ::close(fd);
    return greeted;
}

// Processes of a group that have not ended yet (zombies count as ended).
QList<pid_t> LiveMembers(pid_t group) {
    QList<pid_t> live;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool numeric = false;
        const pid_t pid = it.fileName().toInt(&numeric);
        if (!numeric) continue;
        QFile stat(it.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[2].toInt() != group) continue;
        if (fields[0] != "Z" && fields[0] != "X") live.append(pid);
    }
    return live;
}

bool WaitUntilGone(pid_t group, QProcess* leader, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Lets QProcess reap the leader, and paces the loop.
        if (leader && leader->state() != QProcess::NotRunning)
            leader->waitForFinished(20);
        else
            QThread::msleep(20);
        if (LiveMembers(group).isEmpty()) return true;
        if (deadline.hasExpired()) return false;
    }
}

// SIGTERM to the whole group, SIGKILL to what is left after the time-out, then waits for all.
void EndGroup(pid_t& group, std::unique_ptr<QProcess>& leader) {
    QList<pid_t> ended;
    if (group > 0) {
        ended = LiveMembers(group);
        ::kill(-group, SIGTERM);
        if (!WaitUntilGone(group, leader.get(), kStopTimeoutMs)) {
            ::kill(-group, SIGKILL);
            WaitUntilGone(group, leader.get(), kStopTimeoutMs);
        }
    }
    if (leader && leader->state() != QProcess::NotRunning) {
        leader->kill();
        leader->waitForFinished(kStopTimeoutMs);
    }
    leader.reset();
    group = 0;
    // A session that is killed leaves its pure-ftpwho record behind, in a folder all pure-ftpd
    // instances share.
    for (const pid_t pid : ended)
        QFile::remove(
            QStringLiteral("/var/run/pure-ftpd/client-%1").arg(pid, 8, 10, QLatin1Char('0')));
}

// Runs in the forked child before exec: a session of its own, so Stop can signal everything the
// server forks; and the server goes when the test process dies without stopping it.
void DetachIntoOwnGroup() {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

bool IsFifo(const char* path) {
    struct stat info {};
    return ::lstat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}

// A SHA-512 crypt(3) hash of password. libcrypt is opened at run time, as the test libraries
// do not link it; pure-ftpd itself depends on it, so it is there wherever pure-ftpd is.
bool FastHash(const QString& password, QString* hash, QString* why) {
    using CryptRa = char* (*)(const char*, const char*, void**, int*);
    void* library = ::dlopen("libcrypt.so.1", RTLD_NOW | RTLD_LOCAL);
    const auto cryptRa =
        library ? reinterpret_cast<CryptRa>(::dlsym(library, "crypt_ra")) : nullptr;
    if (!cryptRa) {
        *why = QStringLiteral("no crypt_ra in libcrypt.so.1");
        if (library) ::dlclose(library);
        return false;
    }
    static const char kSaltAlphabet[] =
        "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QByteArray setting("$6$rounds=1000$");
    for (int i = 0; i < 16; ++i) setting += kSaltAlphabet[QRandomGenerator::global()->bounded(64)];
    void* scratch = nullptr;
    int scratchSize = 0;
    const char* result =
        cryptRa(password.toUtf8().constData(), setting.constData(), &scratch, &scratchSize);
    // A failing crypt returns null or a string starting with '*'.
    const bool ok = result && result[0] == '$';
    if (ok) *hash = QString::fromLatin1(result);
    ::free(scratch);
    ::dlclose(library);
    if (!ok) *why = QStringLiteral("crypt_ra could not make a SHA-512 hash");
    return ok;
}

// Runs pure-pw with the given arguments and stdin; false with why when it fails.
bool RunPurePw(const QStringList& arguments, const QByteArray& input, QString* why) {
    QProcess pw;
    pw.setProgram(FindProgram(QStringLiteral("pure-pw")));
    pw.setArguments(arguments);
    pw.setProcessChannelMode(QProcess::MergedChannels);
    pw.start();
    if (!pw.waitForStarted(5000)) {
        *why = QStringLiteral("pure-pw did not start: ") + pw.errorString();
        return false;
    }
    pw.write(input);
    pw.closeWriteChannel();
    // useradd's hash is calibrated to about a second of CPU; a busy machine stretches it.
    if (!pw.waitForFinished(120000)) {
        pw.kill();
        pw.waitForFinished(kStopTimeoutMs);
        *why =
            QStringLiteral("pure-pw %1 did not finish within two minutes").arg(arguments.value(0));
        return false;
    }
    if (pw.exitStatus() != QProcess::NormalExit || pw.exitCode() != 0) {
        *why = QStringLiteral("pure-pw %1 failed (exit code %2): %3")
                   .arg(arguments.value(0))
                   .arg(pw.exitCode())
                   .arg(QString::fromLocal8Bit(pw.readAll()).trimmed());
        return false;
    }
    return true;
}

// Gives the upload root and every folder below it to the virtual user's account.
bool GiveFolders(const QString& root, uid_t uid, gid_t gid, QString* why) {
    QStringList folders{root};
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) folders.append(it.next());
    for (const QString& folder : folders) {
        if (::chown(QFile::encodeName(folder).constData(), uid, gid) != 0) {
            *why = QStringLiteral("cannot give %1 to %2:%3: %4")
                       .arg(folder)
                       .arg(uid)
                       .arg(gid)
                       .arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
    }
    return true;
}

}  // namespace

FtpTestServer::FtpTestServer() = default;

FtpTestServer::~FtpTestServer() { Stop(); }

QString FtpTestServer::Unavailable() {
    if (::geteuid() != 0)
        return QStringLiteral(
                   "pure-ftpd must start as root to switch to its virtual user's uid; this test "
                   "runs as uid %1")
            .arg(::geteuid());
    for (const char* program : {"pure-ftpd", "pure-pw", "curl"})
        if (FindProgram(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps.sh brings pure-ftpd)")
                .arg(QString::fromLatin1(program));
    return {};
}

bool FtpTestServer::Fail(const QString& why) {
    error_ = why;
    return false;
}

QString FtpTestServer::ConfigFile(const QString& name) const {
    return config_ ? config_->filePath(name) : QString();
}

bool FtpTestServer::Start(const QString& uploadRoot, const Options& options) {
    Stop();
    error_.clear();
    commandLine_.clear();
    port_ = 0;
    if (const QString why = Unavailable(); !why.isEmpty()) return Fail(why);
    if (options.uid == 0 || options.gid == 0)
        return Fail(QStringLiteral("pure-pw refuses uid or gid 0"));

    config_ = std::make_unique<QTemporaryDir>();
    if (!config_->isValid())
        return Fail(QStringLiteral("no temporary folder: ") + config_->errorString());
    if (!QDir().mkpath(uploadRoot)) return Fail(QStringLiteral("cannot create ") + uploadRoot);
    const QString root = QFileInfo(uploadRoot).canonicalFilePath();
    // pure-pw's account file separates fields with ':' and accounts with line breaks.
    if (root.contains(QLatin1Char(':')) || root.contains(QLatin1Char('\n')))
        return Fail(QStringLiteral("pure-pw cannot store a home folder named ") + root);
    QString why;
    if (!GiveFolders(root, options.uid, options.gid, &why)) return Fail(why);
    uploadRoot_ = root;

    if (!CreateAccount(root, options)) return false;
    if (!options.uploadScript.isEmpty() && !StartUploadScript(options.uploadScript)) {
        const QString failure = error_;
        Stop();
        return Fail(failure);
    }
    for (int attempt = 1; attempt <= kLaunchAttempts; ++attempt) {
        if (Launch(options)) return true;
        const bool exited = !server_;
        if (!exited || attempt == kLaunchAttempts) break;
    }
    const QString failure = error_;
    Stop();
    return Fail(failure);
}

bool FtpTestServer::CreateAccount(const QString& home, const Options& options) {
    user_ = QStringLiteral("uploader");
    password_ = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString passwd = ConfigFile(QStringLiteral("pureftpd.passwd"));
    const QString database = ConfigFile(QStringLiteral("pureftpd.pdb"));
    // It asks twice, and reads the answers from stdin when that is no terminal. -d chroots the
    // user to its home; -m writes the puredb file pure-ftpd reads as well.
    const QByteArray line = password_.toLatin1() + '\n';
    QString why;
    if (!RunPurePw(
            {QStringLiteral("useradd"), user_, QStringLiteral("-u"), QString::number(options.uid),
             QStringLiteral("-g"), QString::number(options.gid), QStringLiteral("-d"), home,
             QStringLiteral("-f"), passwd, QStringLiteral("-F"), database, QStringLiteral("-m")},
            line + line, &why))
        return Fail(why);
    if (!options.fastLogins) return true;

    QString hash;
    if (!FastHash(password_, &hash, &why)) return Fail(why);
    QFile file(passwd);
    if (!file.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read ") + passwd);
    // "login:hash:uid:gid:gecos:home:...", one account a line.
    QList<QByteArray> fields = file.readAll().trimmed().split(':');
    file.close();
    if (fields.size() < 6 || fields[0] != user_.toLatin1())
        return Fail(QStringLiteral("pure-pw wrote an account line of an unknown form in ") +
                    passwd);
    fields[1] = hash.toLatin1();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(fields.join(':') + '\n') < 0)
        return Fail(QStringLiteral("cannot write ") + passwd);
    file.close();
    if (!RunPurePw({QStringLiteral("mkdb"), database, QStringLiteral("-f"), passwd}, QByteArray(),
                   &why))
        return Fail(why);
    return true;
}

bool FtpTestServer::StartUploadScript(const QString& script) {
    const QFileInfo info(script);
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return Fail(
            QStringLiteral("the upload script must be an absolute path of an executable: ") +
            script);
    const QString program = FindProgram(QStringLiteral("pure-uploadscript"));
    if (program.isEmpty()) return Fail(QStringLiteral("pure-uploadscript is not installed"));

    // The FIFO's path is fixed, so test processes take turns with it.
    const QByteArray lockPath =
        QFile::encodeName(QDir::temp().filePath(QStringLiteral("pure-ftpd-test-upload-hook.lock")));
    hookLock_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (hookLock_ < 0)
        return Fail(QStringLiteral("cannot open the upload hook lock ") +
                    QString::fromLocal8Bit(lockPath));
    const QDeadlineTimer lockDeadline(kHookLockTimeoutMs);
    while (::flock(hookLock_, LOCK_EX | LOCK_NB) != 0) {
        if (lockDeadline.hasExpired())
            return Fail(QStringLiteral("another test kept the upload hook for two minutes"));
        QThread::msleep(100);
    }
    // pure-ftpd -o opens the FIFO for writing when it starts and pure-uploadscript opens it for
    // reading; each open waits for the other side. Made here, the reader waits in open() instead
    // of retrying once a second until the server has made it. Both insist on root and 0600.
    if (!IsFifo(kUploadPipe)) {
        ::unlink(kUploadPipe);
        if (::mkfifo(kUploadPipe, 0600) != 0)
            return Fail(QStringLiteral("cannot make %1: %2")
                            .arg(QString::fromLatin1(kUploadPipe),
                                 QString::fromLocal8Bit(strerror(errno))));
    }
    if (::chown(kUploadPipe, 0, 0) != 0 || ::chmod(kUploadPipe, 0600) != 0)
        return Fail(
            QStringLiteral("cannot make %1 root's alone").arg(QString::fromLatin1(kUploadPipe)));

    uploadScript_ = std::make_unique<QProcess>();
    uploadScript_->setProgram(program);
    uploadScript_->setArguments({QStringLiteral("-r"), info.absoluteFilePath(),
                                 QStringLiteral("-p"),
                                 ConfigFile(QStringLiteral("pure-uploadscript.pid"))});
    uploadScript_->setStandardInputFile(QProcess::nullDevice());
    uploadScript_->setStandardOutputFile(ConfigFile(QStringLiteral("server.out")),
                                         QIODevice::Append);
    uploadScript_->setStandardErrorFile(ConfigFile(QStringLiteral("server.out")),
                                        QIODevice::Append);
    uploadScript_->setChildProcessModifier(DetachIntoOwnGroup);
    uploadScript_->start();
    if (!uploadScript_->waitForStarted(5000))
        return Fail(QStringLiteral("pure-uploadscript did not start: ") +
                    uploadScript_->errorString());
    scriptGroup_ = static_cast<pid_t>(uploadScript_->processId());
    // The server's banner, awaited next, comes only once both ends of the FIFO are open.
    return true;
}

bool FtpTestServer::Launch(const Options& options) {
    const int base = PickPortBlock();
    if (base == 0)
        return Fail(QStringLiteral("no free block of %1 loopback ports").arg(kPassivePorts + 1));
    const QString program = FindProgram(QStringLiteral("pure-ftpd"));
    QStringList arguments{
        QStringLiteral("-S"),
        QStringLiteral("127.0.0.1,%1").arg(base),
        QStringLiteral("-l"),
        QStringLiteral("puredb:") + ConfigFile(QStringLiteral("pureftpd.pdb")),
        QStringLiteral("-E"),  // no anonymous logins
        QStringLiteral("-A"),  // chroot everyone
        QStringLiteral("-H"),  // no reverse lookups of 127.0.0.1
        QStringLiteral("-4"),
        QStringLiteral("-p"),
        QStringLiteral("%1:%2").arg(base + 1).arg(base + kPassivePorts),
        QStringLiteral("-P"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("-c"),
        QString::number(kMaxClients),
        // Its default pid file, /var/run/pure-ftpd.pid, is shared by every instance.
        QStringLiteral("-g"),
        ConfigFile(QStringLiteral("pure-ftpd.pid")),
        QStringLiteral("-O"),
        QStringLiteral("clf:") + ConfigFile(QStringLiteral("transfers.log")),
    };
    if (options.temporaryNames) arguments << QStringLiteral("-0");
    if (!options.uploadScript.isEmpty()) arguments << QStringLiteral("-o");

    server_ = std::make_unique<QProcess>();
    server_->setProgram(program);
    server_->setArguments(arguments);
    server_->setStandardInputFile(QProcess::nullDevice());
    server_->setStandardOutputFile(ConfigFile(QStringLiteral("server.out")), QIODevice::Append);
    server_->setStandardErrorFile(ConfigFile(QStringLiteral("server.out")), QIODevice::Append);
    server_->setChildProcessModifier(DetachIntoOwnGroup);
    commandLine_ = QStringList{program} + arguments;
    server_->start();
    if (!server_->waitForStarted(5000)) {
        const QString why = server_->errorString();
        server_.reset();
        return Fail(QStringLiteral("pure-ftpd did not start: ") + why);
    }
    serverGroup_ = static_cast<pid_t>(server_->processId());
    port_ = base;
    if (WaitForBanner(kBannerTimeoutMs)) return true;
    port_ = 0;
    return false;
}

bool FtpTestServer::WaitForBanner(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (AnswersWithBanner(port_)) return true;
        if (server_->waitForFinished(50)) {
            error_ = QStringLiteral("pure-ftpd ended before it answered (exit code %1): %2")
                         .arg(server_->exitCode())
                         .arg(Log());
            // Its sessions, if any, go with the group.
            EndGroup(serverGroup_, server_);
            return false;
        }
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("pure-ftpd did not answer on 127.0.0.1:%1 within %2 ms: %3")
                         .arg(port_)
                         .arg(timeoutMs)
                         .arg(Log());
            return false;
        }
    }
}

void FtpTestServer::Stop() {
    EndGroup(serverGroup_, server_);
    EndGroup(scriptGroup_, uploadScript_);
    if (hookLock_ >= 0) {
        // Only the holder of the lock can have made the FIFO; it is of no use to anyone now.
        if (IsFifo(kUploadPipe)) ::unlink(kUploadPipe);
        ::close(hookLock_);
        hookLock_ = -1;
    }
    port_ = 0;
}

bool FtpTestServer::IsRunning() const {
    return server_ && server_->state() != QProcess::NotRunning && !server_->waitForFinished(0);
}

QString FtpTestServer::Url() const { return QStringLiteral("ftp://127.0.0.1:%1/").arg(port_); }

QString FtpTestServer::LoginUrl() const {
    QUrl url(Url());
    url.setUserName(user_);
    url.setPassword(password_);
    return url.toString(QUrl::FullyEncoded);
}

QString FtpTestServer::Log() const {
    if (!config_) return {};
    QString log;
    for (const char* name : {"server.out", "transfers.log"}) {
        QFile file(ConfigFile(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly)) log += QString::fromLocal8Bit(file.readAll());
    }
    return log;
}

bool FtpTestServer::IsTemporaryName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.pureftpd-upload\\.[0-9a-f]+\\.[0-9a-f]+\\.[0-9a-f]+\\.[0-9a-f]+$"));
    return pattern.match(fileName).hasMatch();
}

namespace {

// curl uploading; when paced, it reads the upload from its stdin, which a thread fills at the
// wanted rate. curl's own --limit-rate counts from before the login, so after a login slower
// than size/rate it sends the whole file at once.
class CurlUpload : public QProcess {
public:
    ~CurlUpload() override {
        // curl first: given end-of-file instead, it would finish the upload as if complete.
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(kStopTimeoutMs);
        }
        StopFeeding();
    }

    // Starts curl paced: takes the socket curl reads (made its stdin just before exec) and the
    // open local file.
    bool BeginPaced(int curlEnd, int feederEnd, int file, int bytesPerSecond, QString* error) {
        setChildProcessModifier([curlEnd] {
            ::dup2(curlEnd, STDIN_FILENO);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        start();
        const bool started = waitForStarted(5000);
        ::close(curlEnd);
        if (!started) {
            *error = QStringLiteral("curl did not start: ") + errorString();
            ::close(feederEnd);
            ::close(file);
            return false;
        }
        feederEnd_ = feederEnd;
        feeder_ = std::thread([this, file, bytesPerSecond] { Feed(file, bytesPerSecond); });
        return true;
    }

private:
    void Feed(int file, int bytesPerSecond) {
        // A twentieth of a second's worth at a time, each sent only after the previous one left,
        // and the socket's buffer kept small: what piles up during the login stays small.
        const int chunkSize = std::clamp(bytesPerSecond / 20, 1, 16384);
        const auto pause = std::chrono::microseconds(qint64(chunkSize) * 1000000 / bytesPerSecond);
        QByteArray chunk(chunkSize, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(file, chunk.data(), size_t(chunkSize));
            if (got <= 0) break;
            for (ssize_t sent = 0; sent < got;) {
                const ssize_t now =
                    ::send(feederEnd_, chunk.constData() + sent, size_t(got - sent), MSG_NOSIGNAL);
                if (now < 0 && errno == EINTR) continue;
                if (now <= 0) {
                    ::close(file);
                    return;
                }
                sent += now;
            }
            std::unique_lock<std::mutex> hold(lock_);
            if (stopped_.wait_for(hold, pause, [this] { return stop_; })) break;
        }
        ::close(file);
        // End of file for curl: the upload is complete.
        ::shutdown(feederEnd_, SHUT_WR);
    }

    void StopFeeding() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        stopped_.notify_all();
        // Wakes a send blocked on a full buffer.
        if (feederEnd_ >= 0) ::shutdown(feederEnd_, SHUT_RDWR);
        if (feeder_.joinable()) feeder_.join();
        if (feederEnd_ >= 0) ::close(feederEnd_);
        feederEnd_ = -1;
    }

    std::thread feeder_;
    int feederEnd_ = -1;
    std::mutex lock_;
    std::condition_variable stopped_;
    bool stop_ = false;
};

}  // namespace

std::unique_ptr<QProcess> StartUpload(const QString& url, const QString& localFile,
                                      const QString& remoteName, int bytesPerSecond,
                                      QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    QUrl server(url);
    if (!server.isValid() || server.scheme() != QLatin1String("ftp")) {
        *error = QStringLiteral("not an ftp URL: ") + url;
        return nullptr;
    }
    const int file = ::open(QFile::encodeName(localFile).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0 || !QFileInfo(localFile).isFile()) {
        if (file >= 0) ::close(file);
        *error = QStringLiteral("no file to upload at ") + localFile;
        return nullptr;
    }
    const QString login = server.userName(QUrl::FullyDecoded) + QLatin1Char(':') +
                          server.password(QUrl::FullyDecoded);
    const bool hasLogin = !server.userName().isEmpty();
    server.setUserInfo(QString());
    QString target = server.toString(QUrl::FullyEncoded);
    if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
    QStringList segments;
    for (const QString& segment : remoteName.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    target += segments.join(QLatin1Char('/'));

    // No --connect-timeout: for FTP it covers the login too, which a refused password stretches to
    // several seconds (pure-ftpd's hash, then its penalty delay).
    const bool paced = bytesPerSecond > 0;
    QStringList arguments{QStringLiteral("-sS"), QStringLiteral("--ftp-create-dirs"),
                          QStringLiteral("-T"), paced ? QStringLiteral("-") : localFile};
    if (hasLogin) arguments << QStringLiteral("--user") << login;
    arguments << target;

    auto curl = std::make_unique<CurlUpload>();
    curl->setProgram(FindProgram(QStringLiteral("curl")));
    curl->setArguments(arguments);
    curl->setStandardOutputFile(QProcess::nullDevice());
    if (!paced) {
        ::close(file);
        curl->setStandardInputFile(QProcess::nullDevice());
        // An upload must not outlive a test process that dies.
        curl->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        curl->start();
        if (!curl->waitForStarted(5000)) {
            *error = QStringLiteral("curl did not start: ") + curl->errorString();
            return nullptr;
        }
        return curl;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        ::close(file);
        *error = QStringLiteral("no socket pair for curl's input");
        return nullptr;
    }
    const int smallBuffer = 4096;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &smallBuffer, sizeof smallBuffer);
    curl->setStandardInputFile(QProcess::nullDevice());
    if (!curl->BeginPaced(ends[0], ends[1], file, bytesPerSecond, error)) return nullptr;
    return curl;
}

bool FinishUpload(QProcess& upload, int timeoutMs, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    if (upload.state() != QProcess::NotRunning && !upload.waitForFinished(timeoutMs)) {
        upload.kill();
        upload.waitForFinished(kStopTimeoutMs);
        *error = QStringLiteral("curl did not finish within %1 ms").arg(timeoutMs);
        return false;
    }
    if (upload.exitStatus() != QProcess::NormalExit || upload.exitCode() != 0) {
        *error = QStringLiteral("curl failed with exit code %1: %2")
                     .arg(upload.exitStatus() == QProcess::NormalExit ? upload.exitCode() : -1)
                     .arg(QString::fromLocal8Bit(upload.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool UploadSlowly(const QString& url, const QString& localFile, const QString& remoteName,
                  int bytesPerSecond, QString* error) {
    const std::unique_ptr<QProcess> upload =
        StartUpload(url, localFile, remoteName, bytesPerSecond, error);
    if (!upload) return false;
    const qint64 size = QFileInfo(localFile).size();
    const qint64 needMs = bytesPerSecond > 0 ? size * 1000 / bytesPerSecond : 0;
    return FinishUpload(*upload, static_cast<int>(30000 + 2 * needMs), error);
}
