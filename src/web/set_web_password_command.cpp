#include "web/set_web_password_command.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr qsizetype kLineLimit = 4096;

// Echo is off from construction to destruction, so that a password typed at a terminal is not
// shown and the terminal is left as it was found whatever path the reading takes.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

void Wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

// One line without its line end; false at the end of the input before any character. A line
// longer than kLineLimit is read whole and kept too long, so that the length check refuses it.
bool ReadLine(std::FILE* in, QByteArray& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() <= kLineLimit) line.append(static_cast<char>(c));
    }
    if (line.endsWith('\r')) line.chop(1);
    return any;
}

void Say(std::FILE* out, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), out);
    std::fflush(out);
}

bool Prompted(std::FILE* in, std::FILE* out, const QString& prompt, QByteArray& line) {
    bool read = false;
    {
        // Off before the prompt shows: turning it off flushes what was typed already.
        EchoOff quiet(::fileno(in));
        Say(out, prompt);
        read = ReadLine(in, line);
    }
    Say(out, QStringLiteral("\n"));  // the Enter key's line break was not echoed
    return read;
}
}  // namespace

int RunSetWebPassword(std::FILE* in, std::FILE* out, const QString& path) {
    QByteArray password;
    if (::isatty(::fileno(in)) == 1) {
        QByteArray repeated;
        if (!Prompted(in, out, QStringLiteral("New web console password: "), password) ||
            !Prompted(in, out, QStringLiteral("Type it again: "), repeated)) {
            Wipe(password);
            Say(out, QStringLiteral("No password was read; nothing changed.\n"));
            return 1;
        }
        const bool same = password.size() == repeated.size() &&
                          sodium_memcmp(password.constData(), repeated.constData(),
                                        static_cast<size_t>(password.size())) == 0;
        Wipe(repeated);
        if (!same) {
            Wipe(password);
            Say(out, QStringLiteral("The two passwords differ; nothing changed.\n"));
            return 1;
        }
    } else if (!ReadLine(in, password)) {
        Say(out, QStringLiteral("No password on standard input; nothing changed.\n"));
        return 1;
    }
    const QString error = StoreWebPassword(password, path);
    Wipe(password);
    if (!error.isEmpty()) {
        Say(out, QStringLiteral("Web console password not set: %1; nothing changed.\n").arg(error));
        return 1;
    }
    Say(out, QStringLiteral("Web console password stored in %1.\n").arg(path));
    return 0;
}
