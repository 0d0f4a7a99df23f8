/*
 * Tests RunSetWebPassword, which reads a web console password and stores an argon2id hash of it in
 * a file. From a stream that is not a terminal it takes the first line. At a terminal it asks
 * twice with echo off and then restores the terminal's mode. RunWithInput feeds a temporary file
 * as input and collects the output. The terminal test drives a pseudo-terminal, reading and
 * writing its controlling side while the command runs in another thread.
 */
#include "common/sandbox.h"
#include "web/set_web_password_command.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace {
// The output of the command and its exit status, for input that is not a terminal.
struct CommandRun {
    // Stays -1 only if RunSetWebPassword was never reached.
    int status = -1;
    QByteArray output;
};

// Input and output are unnamed temporary files; both are rewound, so the command reads its input
// from the start and the test reads the output from the start. Only the first 4096 bytes of output
// are kept.
CommandRun RunWithInput(const QByteArray& input, const QString& path) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.constData(), 1, static_cast<size_t>(input.size()), in);
    std::rewind(in);
    CommandRun run;
    run.status = RunSetWebPassword(in, out, path);
    std::rewind(out);
    char buffer[4096];
    const size_t n = std::fread(buffer, 1, sizeof buffer, out);
    run.output = QByteArray(buffer, static_cast<qsizetype>(n));
    std::fclose(in);
    std::fclose(out);
    return run;
}

// Reads from the terminal's controlling side until `text` has been shown.
bool WaitFor(int master, QByteArray& shown, const QByteArray& text) {
    char c = 0;
    while (!shown.contains(text)) {
        // Reads one byte at a time so that nothing after the awaited text is consumed; a read that
        // does not return one byte, on a closed side or an error, ends the wait with false.
        if (::read(master, &c, 1) != 1) return false;
        shown.append(c);
    }
    return true;
}
}  // namespace

TEST(SetWebPasswordTest, StandardInputGivesTheFirstLineStoredAsAnOwnerOnlyHash) {
    Sandbox sandbox;
    const QString path = sandbox.File(QStringLiteral("web_password"));
    // The CRLF ending is stripped whole, so only "a long passphrase" is hashed and the second line
    // is ignored.
    const CommandRun run = RunWithInput("a long passphrase\r\nignored second line\n", path);
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    // Only the owner may read or write the file.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QByteArray stored = sandbox.Read(path);
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_FALSE(stored.contains("passphrase"));
    EXPECT_FALSE(run.output.contains("passphrase"));
    WebPasswordFile file(path);
    EXPECT_TRUE(file.Verify("a long passphrase"));
    // A trailing CR must not remain part of the stored password.
    EXPECT_FALSE(file.Verify("a long passphrase\r"));
    EXPECT_FALSE(file.Verify("ignored second line"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(sandbox.Path()).entryList(QDir::Files), QStringList{"web_password"});
}

TEST(SetWebPasswordTest, ABadPasswordLeavesTheStoredOneAsItWas) {
    Sandbox sandbox;
    const QString path = sandbox.File(QStringLiteral("web_password"));
    ASSERT_EQ(RunWithInput("the first password\n", path).status, 0);
    const QByteArray before = sandbox.Read(path);
    // Empty input, an empty line, a 7-character line and a 1025-character line must each end with
    // status 1.
    const QByteArray bad[] = {"", "\n", "short7!\n", QByteArray(1025, 'p') + "\n"};
    for (const QByteArray& input : bad) {
        const CommandRun run = RunWithInput(input, path);
        EXPECT_EQ(run.status, 1) << input.size();
        EXPECT_TRUE(run.output.contains("nothing changed")) << run.output.toStdString();
    }
    // The stored hash is byte for byte the one from the first run.
    EXPECT_EQ(sandbox.Read(path), before);
}

TEST(SetWebPasswordTest, ATerminalIsAskedTwiceWithoutEchoAndLeftAsItWas) {
    Sandbox sandbox;
    const QString path = sandbox.File(QStringLiteral("web_password"));
    // Matching entries are stored; entries that differ end with status 1.
    const struct {
        QByteArray first, second;
        int status;
    } cases[] = {{"typed at a terminal", "typed at a terminal", 0},
                 {"typed at a terminal", "typed at a terminal!", 1}};
    for (const auto& c : cases) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        // The command reads and writes the same slave stream, as it would at a real terminal.
        std::FILE* terminal = ::fdopen(slave, "r+");
        int status = -1;
        // The command blocks reading the slave, so it runs in a thread while the test types on the
        // master side.
        std::thread command([&] { status = RunSetWebPassword(terminal, terminal, path); });
        QByteArray shown;
        bool echoedOff = false;
        const auto type = [master](const QByteArray& line) {
            const QByteArray bytes = line + "\n";
            return ::write(master, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                   bytes.size();
        };
        bool typed = WaitFor(master, shown, "password: ");
        if (typed) {
            termios mode{};
            // Echo is sampled after the first prompt is shown and before typing, when the command
            // must already have turned it off.
            echoedOff = ::tcgetattr(slave, &mode) == 0 && (mode.c_lflag & ECHO) == 0;
            typed = type(c.first) && WaitFor(master, shown, "again: ") && type(c.second);
        }
        // The join comes before FAIL, which returns from the test, because destroying a
        // std::thread that can still be joined terminates the program.
        if (!typed) {
            ::close(master);  // the command then reads the end of its input
            command.join();
            std::fclose(terminal);
            FAIL() << "no prompt: " << shown.toStdString();
        }
        command.join();
        // Read what is left to show, then check that nothing typed was echoed.
        WaitFor(master, shown, c.status == 0 ? "stored" : "nothing changed");
        termios after{};
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_NE(after.c_lflag & ECHO, 0u) << "echo is back on";
        EXPECT_TRUE(echoedOff);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(shown.contains("typed at")) << shown.toStdString();
        std::fclose(terminal);
        ::close(master);
    }
    // Only the matching case changed the file; the failed second case left the hash from the
    // first.
    EXPECT_TRUE(WebPasswordFile(path).Verify("typed at a terminal"));
}
