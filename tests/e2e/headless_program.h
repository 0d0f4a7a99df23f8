#pragma once

// The tesspar executable of this build, run headless on a test's program folder the way an
// operator runs it on a server. Every process started here dies with its object, and with the
// test program should that end first.

#include "program_home.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Handles events until `done` holds or `timeoutMs` passed; returns `done`'s last answer.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

class HeadlessProgram {
public:
    explicit HeadlessProgram(const ProgramHome& home);
    ~HeadlessProgram();
    HeadlessProgram(const HeadlessProgram&) = delete;
    HeadlessProgram& operator=(const HeadlessProgram&) = delete;

    // Starts `tesspar --headless --home HOME`; inside `wrapper` when one is given (a command that
    // ends by running the words after it, such as TmpfsWrapper's). A program still running from
    // an earlier Start is killed first.
    void Start(const QStringList& wrapper = {});
    // Starts `tesspar --home HOME`: the window program, on the platform the test environment
    // names (offscreen).
    void StartWithWindow();
    // Waits until start-up is done (the single-instance socket answers). False when the program
    // ended instead or the time ran out.
    bool WaitUntilReady(int timeoutMs = 60000);
    // Hands a path over as an operator does: a second start with the path, which gives it to the
    // running copy and ends. Returns that start's exit status (-1: it did not end in time).
    int HandOff(const QString& path);

    bool IsRunning() const;
    qint64 Pid() const;
    // SIGKILL, and waits until the process is gone.
    void Kill();
    // SIGTERM, the exit command; the exit status, or -1 when it did not end normally in time (a
    // crash or a sanitizer's abort).
    int Terminate(int timeoutMs = 60000);
    // What every start so far wrote to standard error: the message boxes of headless mode.
    QString StandardError() const;

private:
    std::unique_ptr<QProcess> Launch(const QStringList& wrapper, const QStringList& words,
                                     const QString& errorFile) const;
    QString SocketPath() const;

    const ProgramHome& home_;
    std::unique_ptr<QProcess> process_;
    bool window_ = false;
};

// A command that runs the words after it in a mount namespace of its own, with a tmpfs of
// `bytes` mounted on `folder` (which must exist), so that a full disk can be made without
// touching the machine's. Empty, with `why` set, when this machine allows no such mount.
QStringList TmpfsWrapper(const QString& folder, qint64 bytes, QString* why);

// `path` as the process `pid` sees it (through its own mounts).
QString PathSeenBy(qint64 pid, const QString& path);
