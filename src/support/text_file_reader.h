#pragma once

#include <QString>

#include <cstdio>
#include <mutex>

// A buffered text file that writes UTF-16LE with the mark FF FE (writeUnicode 1) or text in the
// code page (writeUnicode 0), and reads either, choosing by the mark at the start of the file.
class TextFileReader {
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };

    explicit TextFileReader(int writeUnicode = 1);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Opens in binary mode; reading modes detect the mark. Returns 1 on success, 0 otherwise.
    int Open(const QString& fileName, int flags);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    void Write(const void* data, size_t count);
    void WriteString(const QString& text);
    void WriteLine(const QString& text);
    // One line of any length without its line end; false at the end of the file.
    bool ReadString(QString& line);
    // At most n - 1 characters up to and including a line feed (a final CR dropped); nullptr at
    // the end of the file.
    char16_t* ReadString(char16_t* buffer, int n);

    void SeekToEnd();
    void Flush();
    long long GetLength();
    bool ReadUnicode() const { return readUnicode_; }

    // Thrown by ReadString on a read error that is not the end of the file.
    struct ReadError {};

private:
    bool ReadChunk(QString& chunk, int maxChars, bool stopAtLineFeed);
    void CheckMark();
    // A stdio stream open for update needs a seek between reading and writing.
    enum class Direction { none, reading, writing };
    void TurnTo(Direction direction);

    Direction direction_ = Direction::none;

    std::FILE* file_ = nullptr;
    int writeUnicode_;
    bool readUnicode_ = false;
    bool markChecked_ = false;
};
