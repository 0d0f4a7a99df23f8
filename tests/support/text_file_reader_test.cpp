/*
 * Tests TextFileReader. Text that starts with a mark is read as UTF-16 little-endian; text without
 * one is read in the local code page, which is GBK in these cases. The constructor argument picks
 * how writing works: 1 writes UTF-16 with one mark, and 0 writes code-page bytes. The tests also
 * cover line ends, reads into a small buffer, appending without a second mark, and writing right
 * after a read.
 */
#include "common/sandbox.h"
#include "support/code_page.h"
#include "support/text_file_reader.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {
// Builds UTF-16 little-endian bytes, low byte first for each code unit. It adds no mark, so tests
// prepend kMark when they need one.
QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

const QByteArray kMark("\xFF\xFE", 2);

// A failed open gives "<not opened>", so it shows up in the comparison.
QStringList ReadAllLines(const QString& path) {
    TextFileReader file(1);
    if (!file.Open(path, TextFileReader::modeRead)) return {"<not opened>"};
    QStringList lines;
    QString line;
    while (file.ReadString(line)) lines.append(line);
    return lines;
}
}  // namespace

TEST(ReadAUStdioFileTest, ReadsLinesInEitherEncoding) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    // A 1500-character line checks that long lines come back whole in both encodings.
    const QString longLine(1500, QLatin1Char('x'));
    // Without a mark, bytes are decoded in the code page even when they are UTF-8. Only LF ends a
    // line, and carriage returns at a line's end are dropped while one inside the line stays. A
    // file holding only the mark has no lines, an odd byte left after UTF-16 text is dropped, and
    // a lone surrogate passes through as it is.
    const Case cases[] = {
        {"UTF-16 with mark",
         kMark + Utf16Le("第一行\r\nsecond\nlast"),
         {"第一行", "second", "last"}},
        {"GBK without mark", QByteArray("\xD6\xD0\xCE\xC4\r\na"), {"中文", "a"}},
        {"UTF-8 read in the code page",
         QByteArray("\xC3\xA9\n"),
         {QStringDecoder("GBK").decode(QByteArray("\xC3\xA9"))}},
        {"long UTF-16 line", kMark + Utf16Le(longLine + "\r\ny"), {longLine, "y"}},
        {"long code-page line", longLine.toLatin1() + "\ny", {longLine, "y"}},
        {"bare CR is not a line end", QByteArray("a\rb\r\r\nc\r"), {"a\rb", "c"}},
        {"empty lines", QByteArray("\n\n"), {"", ""}},
        {"mark only", kMark, {}},
        {"lone trailing byte", kMark + Utf16Le("a\n") + QByteArray("b"), {"a"}},
        {"lone surrogate",
         kMark + Utf16Le(QString(QChar(0xD800)) + "a"),
         {QString(QChar(0xD800)) + "a"}},
    };
    for (const Case& c : cases) {
        // A fresh sandbox for each case keeps the files apart.
        Sandbox sandbox;
        const QString path = sandbox.Write(QStringLiteral("t.txt"), c.bytes);
        EXPECT_EQ(ReadAllLines(path), c.lines) << c.what;
    }
}

// A CR that ends a piece is dropped unless its LF fits in the same piece. With n = 5, "abcdef\r\n"
// gives "abcd" and "ef\r\n", but "abc\r\n" gives "abc" and then "\n".
TEST(ReadAUStdioFileTest, BufferReadKeepsTheLineFeedAndDropsAFinalCarriageReturn) {
    Sandbox sandbox;
    const QString path = sandbox.Write(QStringLiteral("t.txt"),
                                       kMark + Utf16Le("abcdef\r\nabc\r\n[x]==beginning\r\n"));
    TextFileReader file(1);
    ASSERT_EQ(file.Open(path, TextFileReader::modeRead), 1);
    char16_t buffer[32];
    QStringList pieces;
    // At most n - 1 = 4 characters per call, stopping after a line feed.
    while (file.ReadString(buffer, 5)) pieces.append(QString::fromUtf16(buffer));
    EXPECT_EQ(pieces,
              (QStringList{"abcd", "ef\r\n", "abc", "\n", "[x]=", "=beg", "inni", "ng\r\n"}));

    // With room for a whole line, each call returns one line with its CR LF, and the fourth call
    // returns null at the end of the file.
    TextFileReader whole(1);
    ASSERT_EQ(whole.Open(path, TextFileReader::modeRead), 1);
    ASSERT_NE(whole.ReadString(buffer, 32), nullptr);
    ASSERT_NE(whole.ReadString(buffer, 32), nullptr);
    ASSERT_NE(whole.ReadString(buffer, 32), nullptr);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("[x]==beginning\r\n"));
    EXPECT_EQ(whole.ReadString(buffer, 32), nullptr);
}

// In mode 1 the file gets the mark once, WriteLine adds CR LF and WriteString adds nothing. In
// mode 0 the file gets code-page bytes.
TEST(ReadAUStdioFileTest, WritesUtf16WithOneMarkOrCodePageText) {
    Sandbox sandbox;
    const QString unicodePath = sandbox.File(QStringLiteral("u.txt"));
    {
        TextFileReader file(1);
        ASSERT_EQ(
            file.Open(unicodePath, TextFileReader::modeCreate | TextFileReader::modeWrite), 1);
        file.WriteLine(QStringLiteral("中文 100%"));
        file.WriteString(QStringLiteral("end"));
    }
    EXPECT_EQ(sandbox.Read(unicodePath), kMark + Utf16Le("中文 100%\r\nend"));
    EXPECT_EQ(ReadAllLines(unicodePath), (QStringList{"中文 100%", "end"}));

    const QString ansiPath = sandbox.File(QStringLiteral("a.txt"));
    {
        TextFileReader file(0);
        ASSERT_EQ(file.Open(ansiPath, TextFileReader::modeCreate | TextFileReader::modeWrite),
                  1);
        file.WriteLine(QStringLiteral("中文"));
    }
    EXPECT_EQ(sandbox.Read(ansiPath), QByteArray("\xD6\xD0\xCE\xC4\r\n"));
    EXPECT_EQ(ReadAllLines(ansiPath), QStringList{"中文"});
}

// Opening a non-empty file without truncating writes no new mark. Write-only mode does not read
// the file to detect its encoding, so ReadUnicode() is false. WriteLine still writes UTF-16
// because the constructor chose it, giving the old text and "new" under the original single mark.
TEST(ReadAUStdioFileTest, FileWithContentGetsNoMarkAndWriteOnlySkipsDetection) {
    Sandbox sandbox;
    const QString path = sandbox.Write(QStringLiteral("t.txt"), kMark + Utf16Le("old\r\n"));
    TextFileReader file(1);
    ASSERT_EQ(file.Open(path, TextFileReader::modeCreate | TextFileReader::modeNoTruncate |
                                  TextFileReader::modeWrite),
              1);
    EXPECT_FALSE(file.ReadUnicode());
    file.SeekToEnd();
    file.WriteLine(QStringLiteral("new"));
    file.Close();
    EXPECT_EQ(sandbox.Read(path), kMark + Utf16Le("old\r\nnew\r\n"));
}

// In read-write mode a write goes where the last read stopped. After reading "ab", "XY" overwrites
// "cd", and the next read gets only the empty rest before the line feed.
TEST(ReadAUStdioFileTest, WritingRightAfterReadingContinuesWhereTheReadStopped) {
    Sandbox sandbox;
    const QString path = sandbox.Write(QStringLiteral("t.txt"), "ab\ncd\n");
    TextFileReader file(0);
    ASSERT_EQ(file.Open(path, TextFileReader::modeReadWrite), 1);
    QString line;
    ASSERT_TRUE(file.ReadString(line));
    file.WriteString(QStringLiteral("XY"));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, QString());  // the rest of the overwritten line
    file.Close();
    EXPECT_EQ(sandbox.Read(path), QByteArray("ab\nXY\n"));
}

// Open returns 0 for a missing file and for a folder. Afterwards the reader is not open and
// reading returns false.
TEST(ReadAUStdioFileTest, OpenFailsForAMissingFileOrAFolder) {
    Sandbox sandbox;
    TextFileReader file(1);
    EXPECT_EQ(file.Open(sandbox.File(QStringLiteral("missing.txt")), TextFileReader::modeRead),
              0);
    EXPECT_EQ(file.Open(sandbox.Path(), TextFileReader::modeRead), 0);
    EXPECT_FALSE(file.IsOpen());
    QString line;
    EXPECT_FALSE(file.ReadString(line));
}
