/*
 * Wraps a stdio stream over a POSIX descriptor to read and write line text, either as UTF-16LE
 * marked by FF FE or in the code page. Open picks the read encoding from the mark and rewinds when
 * there is none; when writeUnicode is set, the first write puts the mark into an empty file.
 * TurnTo remembers the last direction so that a seek separates reads from writes on update
 * streams. ReadChunk decodes for both ReadString forms and throws ReadError on a stream error.
 */
#include "support/text_file_reader.h"

#include "support/code_page.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace {
const char* FdOpenMode(int access) {
    if (access == O_RDONLY) return "rb";
    if (access == O_WRONLY) return "wb";
    return "r+b";
}

bool IsFolder(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}
}  // namespace

TextFileReader::TextFileReader(int writeUnicode) : writeUnicode_(writeUnicode) {}

TextFileReader::~TextFileReader() { Close(); }

int TextFileReader::Open(const QString& fileName, int flags) {
    Close();
    int access = O_RDONLY;
    if (flags & modeReadWrite)
        access = O_RDWR;
    else if (flags & modeWrite)
        access = O_WRONLY;
    int oflags = access | O_CLOEXEC;
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
    }
    // Created files get mode 0644 before the umask; O_CLOEXEC keeps the descriptor from being
    // inherited by child processes.
    const int fd = ::open(QFile::encodeName(fileName).constData(), oflags, 0644);
    if (fd < 0) return 0;
    // A folder opens read-only on Linux but is no text file.
    if (IsFolder(fd)) {
        ::close(fd);
        return 0;
    }
    file_ = ::fdopen(fd, FdOpenMode(access));
    if (!file_) {
        ::close(fd);
        return 0;
    }
    markChecked_ = false;
    readUnicode_ = false;
    direction_ = Direction::none;
    // A write-only stream cannot be read, so the mark check is skipped and readUnicode_ stays
    // false.
    if (access != O_WRONLY) {
        unsigned char mark[2] = {0, 0};
        if (std::fread(mark, 1, 2, file_) == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
            readUnicode_ = true;
        } else {
            // Without a mark, rewinding gives back the one or two bytes read; clearerr resets the
            // end-of-file flag left by a short file.
            std::clearerr(file_);
            std::rewind(file_);
        }
    }
    return 1;
}

void TextFileReader::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void TextFileReader::TurnTo(Direction direction) {
    // Only a change from a known direction needs the repositioning seek; none, as left by Open and
    // by each explicit seek, needs none.
    if (direction_ != Direction::none && direction_ != direction) std::fseek(file_, 0, SEEK_CUR);
    direction_ = direction;
}

long long TextFileReader::GetLength() {
    if (!file_) return 0;
    const long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long length = std::ftell(file_);
    // Restoring the position is itself a seek, so the direction is cleared.
    std::fseek(file_, here, SEEK_SET);
    direction_ = Direction::none;
    return length;
}

void TextFileReader::CheckMark() {
    if (markChecked_ || !writeUnicode_) return;
    markChecked_ = true;
    // Checked once per Open: an empty file gets FF FE at offset 0, and a file with content gets no
    // mark, even if it holds code-page text.
    if (GetLength() == 0) {
        std::fseek(file_, 0, SEEK_SET);
        static const unsigned char mark[2] = {0xFF, 0xFE};
        std::fwrite(mark, 1, 2, file_);
    }
}

void TextFileReader::Write(const void* data, size_t count) {
    if (!file_) return;
    TurnTo(Direction::writing);
    CheckMark();
    std::fwrite(data, 1, count, file_);
}

void TextFileReader::WriteString(const QString& text) {
    if (!file_) return;
    TurnTo(Direction::writing);
    CheckMark();
    if (writeUnicode_) {
        QByteArray bytes;
        // Each UTF-16 code unit is written low byte first; e.g. 'A' (0x0041) becomes 41 00.
        bytes.reserve(text.size() * 2);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            bytes.append(static_cast<char>(u & 0xFF));
            bytes.append(static_cast<char>(u >> 8));
        }
        std::fwrite(bytes.constData(), 1, bytes.size(), file_);
    } else {
        const QByteArray bytes = ToCodePage(text);
        std::fwrite(bytes.constData(), 1, bytes.size(), file_);
    }
}

void TextFileReader::WriteLine(const QString& text) {
    WriteString(text + QStringLiteral("\r\n"));
}

void TextFileReader::SeekToEnd() {
    if (!file_) return;
    std::fseek(file_, 0, SEEK_END);
    direction_ = Direction::none;
}

void TextFileReader::Flush() {
    if (file_) std::fflush(file_);
}

// Reads at most maxChars characters, stopping after a line feed when asked; true when any byte
// was read. Code-page text is gathered as bytes and decoded once, so a character is never cut in
// two; a lone byte at the end of a UTF-16 file is not a character and is dropped.
bool TextFileReader::ReadChunk(QString& chunk, int maxChars, bool stopAtLineFeed) {
    chunk.clear();
    TurnTo(Direction::reading);
    bool readAny = false;
    if (readUnicode_) {
        while (chunk.size() < maxChars) {
            const int lo = std::fgetc(file_);
            if (lo == EOF) break;
            const int hi = std::fgetc(file_);
            if (hi == EOF) break;
            readAny = true;
            const QChar c(static_cast<char16_t>(lo | (hi << 8)));
            chunk.append(c);
            if (stopAtLineFeed && c == QLatin1Char('\n')) break;
        }
    } else {
        QByteArray bytes;
        while (bytes.size() < maxChars) {
            const int b = std::fgetc(file_);
            if (b == EOF) break;
            bytes.append(static_cast<char>(b));
            if (stopAtLineFeed && b == '\n') break;
        }
        readAny = !bytes.isEmpty();
        chunk = FromCodePage(bytes);
    }
    // Only a call that read nothing is checked for an error; at a plain end of file ferror is
    // false and false is returned instead.
    if (!readAny && std::ferror(file_)) {
        std::clearerr(file_);
        throw ReadError{};
    }
    return readAny;
}

bool TextFileReader::ReadString(QString& line) {
    line.clear();
    if (!file_) return false;
    // The whole line at once: a long line is never cut, a code-page line is decoded in one piece.
    const bool readAny = ReadChunk(line, std::numeric_limits<int>::max(), true);
    // One LF is removed, then every trailing CR, so "ab\r\r\n" gives "ab".
    if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
    while (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return readAny;
}

char16_t* TextFileReader::ReadString(char16_t* buffer, int n) {
    if (!file_ || !buffer || n <= 0) return nullptr;
    QString chunk;
    // n - 1 leaves room for the terminating zero; e.g. n = 5 reads at most 4 characters.
    if (!ReadChunk(chunk, n - 1, true)) return nullptr;
    // In code-page mode the limit counts bytes, not characters, so the decoded text is capped at n
    // - 1 before copying.
    chunk.truncate(n - 1);
    if (chunk.endsWith(QLatin1Char('\r'))) chunk.chop(1);
    std::copy(chunk.utf16(), chunk.utf16() + chunk.size(), buffer);
    buffer[chunk.size()] = 0;
    return buffer;
}
