/*
 * Tests the log writer. OpenLogFiles opens logs only when needlog.ini exists in the sandbox
 * folder; LogLine writes to magnet.log, and WriteLogLine writes to the file it is given, such as
 * PostErrorLog(). The tests read the files back as Unicode text through TextFileReader. They check
 * that magnet.log is emptied on open while Post_error.log keeps its text, that each file carries
 * one mark, that lines stay whole under threads, and where ShowMessage sends a message. The log
 * state lives behind free functions, so each test opens it anew and TearDown closes it.
 */
#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "support/log_writer.h"
#include "support/text_file_reader.h"

#include <QSet>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
class LogWriterTest : public ::testing::Test {
protected:
    // Closing here keeps logs opened by one test from carrying over into the next.
    void TearDown() override { CloseLogFiles(); }

    // Reads a sandbox file in Unicode mode, line by line. A file that cannot be opened gives the
    // single line "<not opened>", so the comparison fails visibly.
    QStringList Lines(const QString& name) const {
        TextFileReader file(1);
        if (!file.Open(sandbox_.File(name), TextFileReader::modeRead)) return {"<not opened>"};
        QStringList lines;
        QString line;
        while (file.ReadString(line)) lines.append(line);
        return lines;
    }

    Sandbox sandbox_;
};

// The two-byte mark that starts a UTF-16 file. It is counted to show it is written once per file,
// not once per open or per line.
const QByteArray kMark("\xFF\xFE", 2);
}  // namespace

// Without needlog.ini, OpenLogFiles returns 0, every write returns -1, and magnet.log is never
// created.
TEST_F(LogWriterTest, WithoutNeedlogNothingIsOpenedOrWritten) {
    EXPECT_EQ(OpenLogFiles(), 0);
    EXPECT_EQ(LogLine(QStringLiteral("lost")), -1);
    EXPECT_EQ(WriteLogLine(QStringLiteral("lost"), PostErrorLog()), -1);
    EXPECT_FALSE(QFile::exists(sandbox_.File(QStringLiteral("magnet.log"))));
}

TEST_F(LogWriterTest, MagnetLogStartsEmptyAndPostErrorLogKeepsItsContent) {
    sandbox_.Write(QStringLiteral("needlog.ini"), "");
    sandbox_.Write(QStringLiteral("magnet.log"), "old run");
    // Seeds the file with a mark and the UTF-16 line "old" with CR LF, so the test can show new
    // text follows it with no second mark.
    sandbox_.Write(QStringLiteral("Post_error.log"), kMark + QByteArray("o\0l\0d\0\r\0\n\0", 10));
    ASSERT_EQ(OpenLogFiles(), 1);

    // The percent signs and %s come back unchanged, so the line is written as text and never used
    // as a format.
    EXPECT_EQ(LogLine(QStringLiteral("MakeFile2Torrent(1):%s 100%")), 1);
    EXPECT_EQ(LogLine(QStringLiteral("second")), 1);
    EXPECT_EQ(WriteLogLine(QStringLiteral("error text"), PostErrorLog()), 1);

    // Flushed at each line: readable while the logs are still open.
    const QByteArray magnet = sandbox_.Read(QStringLiteral("magnet.log"));
    EXPECT_TRUE(magnet.startsWith(kMark));
    EXPECT_EQ(magnet.count(kMark), 1);
    EXPECT_EQ(Lines(QStringLiteral("magnet.log")),
              (QStringList{"MakeFile2Torrent(1):%s 100%", "second"}));
    EXPECT_EQ(sandbox_.Read(QStringLiteral("Post_error.log")).count(kMark), 1);
    EXPECT_EQ(Lines(QStringLiteral("Post_error.log")), (QStringList{"old", "error text"}));
}

// Eight threads write 300 lines each, made long by 40 CJK characters. The size check plus the set
// comparison means every one of the 2400 lines comes back whole and exactly once, in any order.
TEST_F(LogWriterTest, EightThreadsLeaveEveryLineWhole) {
    sandbox_.Write(QStringLiteral("needlog.ini"), "");
    ASSERT_EQ(OpenLogFiles(), 1);
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogLine(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(40, u'种'));
        });
    for (std::thread& thread : threads) thread.join();

    const QStringList lines = Lines(QStringLiteral("magnet.log"));
    ASSERT_EQ(lines.size(), kThreads * kLines);
    QSet<QString> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            expected.insert(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) +
                            QString(40, u'种'));
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()), expected);
}

// With no RecordingMessageBox present, ShowMessage writes "caption: text" to magnet.log using
// AppCaption(). Once a box exists, messages go to it, and a message without a caption gets
// AppCaption().
TEST_F(LogWriterTest, MessageWithoutAServiceGoesToTheLogWithTheProgramName) {
    sandbox_.Write(QStringLiteral("needlog.ini"), "");
    ASSERT_EQ(OpenLogFiles(), 1);
    ShowMessage(QStringLiteral("数据库连接失败"));
    EXPECT_EQ(Lines(QStringLiteral("magnet.log")), QStringList{AppCaption() + ": 数据库连接失败"});

    RecordingMessageBox box;
    ShowMessage(QStringLiteral("text"), QStringLiteral("错误"));
    ShowMessage(QStringLiteral("other"));
    ASSERT_EQ(box.Count(), 2);
    EXPECT_EQ(box.All().at(0).caption, QStringLiteral("错误"));
    EXPECT_EQ(box.All().at(1).caption, AppCaption());
}
