/*
 * Tests the two Linux checks for whether a file is still being written. One is a probe that fails
 * with EAGAIN while another descriptor holds the file open; the other is a /proc scan that counts
 * only descriptors opened for writing.
 */
#include "pipeline/linux/writer_check.h"

#include "common/sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace {
TEST(WriterCheckTest, TheProbeFailsWhileAnotherOpenerHoldsTheFile) {
    Sandbox box;
    const QString path = box.Write(QStringLiteral("upload.rar"), "data");
    int error = -1;
    EXPECT_GE(ProbeFileWriter(path, error), 0);
    EXPECT_EQ(error, 0);

    {
        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::Append));
        // The holder is a descriptor of this same process, so the probe reacts to any other open
        // descriptor, not only to other processes.
        EXPECT_EQ(ProbeFileWriter(path, error), -1);
        EXPECT_EQ(error, EAGAIN);
    }
    EXPECT_GE(ProbeFileWriter(path, error), 0);  // released again

    EXPECT_EQ(ProbeFileWriter(box.File(QStringLiteral("missing")), error), -1);
    EXPECT_EQ(error, ENOENT);
}

TEST(WriterCheckTest, ProcScanFindsOnlyWriters) {
    Sandbox box;
    const QString path = box.Write(QStringLiteral("upload.rar"), "data");
    EXPECT_FALSE(ProcHasWriter(path));
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ProcHasWriter(path));
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    EXPECT_TRUE(ProcHasWriter(path));
    // The second argument leaves out one descriptor, so a caller's own handle on the file does not
    // count as a writer.
    EXPECT_FALSE(ProcHasWriter(path, writer.handle()));  // our own descriptor left out
    EXPECT_FALSE(ProcHasWriter(box.File(QStringLiteral("missing"))));
}
}  // namespace
