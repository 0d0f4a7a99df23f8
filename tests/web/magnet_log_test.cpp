/*
 * Tests the web console's magnet-log endpoint and the LogTail reader behind it, on a log stored as
 * UTF-16LE with a two-byte mark and CRLF line ends. A first request returns the last N whole lines
 * plus a byte offset `next`. Later `since=` polls return only the lines ended after that offset.
 * An offset past the file's end is taken as a restarted log and read from the start. A second test
 * calls ReadLogTail directly to check the tail window and how a line longer than one chunk is
 * returned.
 */
#include "console_fixture.h"

#include "common/text_bytes.h"
#include "web/log_tail.h"

#include <QFile>

namespace {
// Drops the first two bytes, the byte-order mark, so the bytes can be appended in mid-file or
// measured as offsets.
QByteArray Utf16(const QString& text) { return Utf16LeWithMark(text).mid(2); }

// Appends raw bytes without writing a new mark; an ASSERT_TRUE failure in this void helper returns
// only from the helper, so the calling test goes on.
void Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}
}  // namespace

TEST_F(ConsoleTest, MagnetLogIsTailedAndPolledByByteOffset) {
    auto client = LoggedIn();
    const QString path = sandbox_.File(QStringLiteral("magnet.log"));
    // Before the file exists the answer reports exists false rather than failing.
    EXPECT_EQ(client->Get(QStringLiteral("/api/v1/magnet-log")).Json().value("exists"), false);

    // The last line has no CRLF, so it counts as unfinished and is not returned yet.
    sandbox_.Write(QStringLiteral("magnet.log"),
                   Utf16LeWithMark(QStringLiteral("第一行\r\nsecond\r\nthird 𝄞\r\nhalf a li")));
    const QJsonObject tail = client->Get(QStringLiteral("/api/v1/magnet-log?lines=2")).Json();
    EXPECT_EQ(tail.value("lines").toArray(), (QJsonArray{"second", "third 𝄞"}));
    const qint64 next = static_cast<qint64>(tail.value("next").toDouble());
    // The offset points just past the last ended line: 2 mark bytes plus the UTF-16 size of the
    // three ended lines, in which the surrogate pair of the third line counts as four bytes.
    EXPECT_EQ(next, 2 + Utf16(QStringLiteral("第一行\r\nsecond\r\nthird 𝄞\r\n")).size());

    // Polling: nothing new until the line is ended, then exactly that line.
    const QString since = QStringLiteral("/api/v1/magnet-log?since=%1").arg(next);
    const QJsonObject none = client->Get(since).Json();
    EXPECT_TRUE(none.value("lines").toArray().isEmpty());
    EXPECT_EQ(static_cast<qint64>(none.value("next").toDouble()), next);
    // Ends the half line: the poll joins the earlier unended bytes with these, giving "half a
    // line".
    Append(path, Utf16(QStringLiteral("ne\r\nnext\r\n")));
    const QJsonObject more = client->Get(since).Json();
    EXPECT_EQ(more.value("lines").toArray(), (QJsonArray{"half a line", "next"}));
    EXPECT_EQ(more.value("restarted"), false);

    // The program empties the log when it starts again: an offset past the end reads it anew.
    sandbox_.Write(QStringLiteral("magnet.log"), Utf16LeWithMark(QStringLiteral("new run\r\n")));
    // The old offset is printed as a plain integer; the new file is shorter than that offset, so
    // the answer reports restarted and reads from the start.
    const QJsonObject anew = client
                                 ->Get(QStringLiteral("/api/v1/magnet-log?since=%1")
                                           .arg(more.value("next").toDouble(), 0, 'f', 0))
                                 .Json();
    EXPECT_EQ(anew.value("restarted"), true);
    EXPECT_EQ(anew.value("lines").toArray(), (QJsonArray{"new run"}));

    // Refused: an offset of 3, which falls inside a UTF-16 unit; a negative or non-numeric offset;
    // lines of 0 or 5001; since and lines together; and an unknown parameter.
    for (const char* bad : {"?since=3", "?since=-2", "?since=x", "?lines=0", "?lines=5001",
                            "?since=2&lines=5", "?from=2"})
        EXPECT_EQ(client->Get(QStringLiteral("/api/v1/magnet-log") + bad).status, 400) << bad;
}

TEST(LogTailTest, ALongLogIsTailedFromItsLastMebibyteAndALineLongerThanThatComesInPieces) {
    Sandbox sandbox;
    QString text;
    for (int i = 0; i < 60000; ++i) text += QStringLiteral("line %1 of the log\r\n").arg(i);
    const QString path = sandbox.Write(QStringLiteral("magnet.log"), Utf16LeWithMark(text));
    // The file must exceed two chunks, so the tail comes from a window at the end and not from the
    // whole file.
    ASSERT_GT(QFile(path).size(), 2 * kLogTailChunk);
    // std::nullopt means no since offset, so this asks for the tail of the last three lines.
    const LogTail tail = ReadLogTail(path, std::nullopt, 3);
    EXPECT_EQ(tail.lines, (QStringList{"line 59997 of the log", "line 59998 of the log",
                                       "line 59999 of the log"}));
    // next equals the file size because the file ends with CRLF.
    EXPECT_EQ(tail.next, QFile(path).size());
    // Every line of the window is whole: the cut line at its start is left out.
    const LogTail window = ReadLogTail(path, std::nullopt, 100000);
    for (const QString& line : window.lines)
        ASSERT_TRUE(line.startsWith("line ")) << line.toStdString();

    // One line of kLogTailChunk 'x' characters with no line end, which is 2 * kLogTailChunk bytes
    // after the mark.
    const QString endless = sandbox.Write(
        QStringLiteral("one.log"), Utf16LeWithMark(QString(kLogTailChunk, QLatin1Char('x'))));
    // Polls from offset 2, just after the mark.
    const LogTail first = ReadLogTail(endless, 2, 10);
    ASSERT_EQ(first.lines.size(), 1);
    // The piece is one chunk of bytes, which is kLogTailChunk / 2 characters; next then moves on
    // by exactly kLogTailChunk bytes, leaving the rest for the next poll.
    EXPECT_EQ(first.lines.first().size(), kLogTailChunk / 2);
    EXPECT_EQ(first.next, 2 + kLogTailChunk);
}
