/*
 * Tests the .sfv checks for an upload. SfvHexValue parses checksum text, ReadSfvFile fills an
 * ordered SfvCrcMap from a listing, and FindSfvFile locates an item's listing. IsUploadComplete
 * hashes the listed files and answers NotYet, Complete or Unreadable. IsUploadComplete also
 * removes the entries it verifies from the caller's map, so repeated calls hash only what is still
 * open. The sandbox log is read to see each comparison, probe and refusal.
 */
#include "pipeline/sfv_check.h"

#include "pipeline_sandbox.h"
#include "support/code_page.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {
class SfvCheckTest : public PipelineSandbox {};

TEST_F(SfvCheckTest, HexValuesAreReadAsTheCLibraryReadsThem) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"1A2B3C4D", 0x1A2B3C4Du}, {"cbf43926", 0xCBF43926u}, {"  0x1f", 0x1Fu}, {"+ff", 0xFFu},
        {"12G4", 0x12u},           {"xyz", 0u},               {"", 0u},         {"0x", 0u},
        {"-1", 0xFFFFFFFFu},       {"123456789", 0xFFFFFFFFu} /* too large */,
    };
    for (const auto& c : cases) EXPECT_EQ(SfvHexValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_F(SfvCheckTest, ReadsCodePageAndUtf16FilesInListOrder) {
    // The code page decides how a file without a UTF-16 mark is decoded.
    SetCodePage(QStringLiteral("GBK"));
    // The text holds a comment line, a blank line, a non-hex value, a name with no value, a
    // repeated name and a bare LF ending.
    const QString text = QStringLiteral(
        "; made by hand\r\n"
        "\r\n"
        "影片 第一集.r00 0000000A\r\n"
        "b.r01 zz\r\n"
        "lonely\r\n"
        "影片 第一集.r00 0000000B\n");
    const QString gbk = box.Write(QStringLiteral("gbk.sfv"), ToCodePage(text));
    // A UTF-16LE byte-order mark followed by the raw UTF-16 units of the same text.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString unicode = box.Write(QStringLiteral("utf16.sfv"), utf16);

    for (const QString& path : {gbk, unicode}) {
        SfvCrcMap map;
        ASSERT_EQ(ReadSfvFile(path, map), 1) << path.toStdString();
        // The key is everything before the value, so a space inside a name stays in the key.
        const QStringList keys{QStringLiteral("影片 第一集.r00"), QStringLiteral("b.r01"),
                               QStringLiteral("lonely")};
        EXPECT_EQ(map.Keys(), keys);
        EXPECT_EQ(map.Value(keys[0]), 0xBu);  // the first position, the last value
        EXPECT_EQ(map.Value(keys[1]), 0u);
        EXPECT_EQ(map.Value(keys[2]), 0u);
    }
    // One open is logged per file read, two in all.
    EXPECT_EQ(CountLogLines(QStringLiteral("file1.Open(:")), 2);
    SfvCrcMap none;
    // A missing listing returns 0.
    EXPECT_EQ(ReadSfvFile(box.File(QStringLiteral("missing.sfv")), none), 0);
}

// A set's .sfv carries no volume number, whatever the number's width.
TEST_F(SfvCheckTest, FindSfvFileDropsTheVolumeNumber) {
    // The dotted folder names check that only the item's own name loses its part number.
    for (const char* name : {"a.sfv", "b.sfv", "v1.0/Film.sfv", "x.part1/y.sfv"}) box.Write(QString::fromUtf8(name), "");
    const struct {
        const char* item;
        const char* sfv;
    } cases[] = {
        {"a.rar", "a.sfv"},           {"a.part01.rar", "a.sfv"}, {"a.part1.rar", "a.sfv"},
        {"b.part001.rar", "b.sfv"}, {"a.part10.rar", "a.sfv"}, {"a.PART12.RAR", "a.sfv"},
        {"v1.0/Film", "v1.0/Film.sfv"}, {"x.part1/y.rar", "x.part1/y.sfv"}, {"c.rar", nullptr},
    };
    // A .partN suffix goes whatever its width or case, a folder item gets .sfv appended, and c.rar
    // has no listing, so its result is empty.
    for (const auto& c : cases) {
        const QString expected = c.sfv ? box.File(QString::fromUtf8(c.sfv)) : QString();
        EXPECT_EQ(FindSfvFile(box.File(QString::fromUtf8(c.item)), {}, std::chrono::milliseconds(0)), expected) << c.item;
    }
}

TEST_F(SfvCheckTest, VerifiedEntriesLeaveTheMapAndAreNotHashedAgain) {
    // C is the item; the listed volumes are looked up beside it.
    const QString C = box.Write(QStringLiteral("w/a.rar"), "volume");
    box.Write(QStringLiteral("w/a.r00"), "123456789");
    box.Write(QStringLiteral("w/a.r01"), "wrong");
    SfvCrcMap map;
    // 0xCBF43926 is the CRC-32 of "123456789", so a.r00 matches and a.r01 does not.
    map[QStringLiteral("a.r00")] = 0xCBF43926u;
    map[QStringLiteral("a.r01")] = 0xCBF43926u;
    EXPECT_EQ(IsUploadComplete(C, map), Readiness::NotYet);
    // The verified a.r00 has been removed; only the mismatch remains.
    EXPECT_EQ(map.Keys(), QStringList{QStringLiteral("a.r01")});
    // The log gives both CRCs as signed 32-bit numbers: 0xCBF43926 is 3421780262, and subtracting
    // 2^32 gives -873187034.
    EXPECT_TRUE(LogLines().contains(QStringLiteral("compare:-873187034 : ") +
                                    QString::number(static_cast<int32_t>(FileCrc32(box.File("w/a.r01"))))));

    // a.r00 changes, but it is no longer listed, so it is not hashed again and the change goes
    // unseen.
    box.Write(QStringLiteral("w/a.r00"), "changed after its check");
    box.Write(QStringLiteral("w/a.r01"), "123456789");
    EXPECT_EQ(IsUploadComplete(C, map), Readiness::Complete);
    EXPECT_EQ(map.GetCount(), 0);
    // Once the set is complete, the probe of the item logs errno 0 with "Success".
    const QRegularExpression probeLine(QStringLiteral("^WhetherCouldMakeSeed:\\d+ Success 0$"));
    EXPECT_FALSE(LogLines().filter(probeLine).isEmpty());
}

TEST_F(SfvCheckTest, AnItemHeldOpenOrAMissingListedFileIsNotReady) {
    const QString C = box.Write(QStringLiteral("w/a.rar"), "volume");
    SfvCrcMap empty;
    {
        // While a writer holds the item open, the probe logs -1 with errno 11 and the result is
        // NotYet.
        QFile writer(C);
        ASSERT_TRUE(writer.open(QIODevice::Append));
        EXPECT_EQ(IsUploadComplete(C, empty), Readiness::NotYet);
        EXPECT_EQ(LogLines().last(), QStringLiteral("WhetherCouldMakeSeed:-1 Resource temporarily unavailable 11"));
    }
    SfvCrcMap missing;
    missing[QStringLiteral("gone.r00")] = 0x1234u;
    // An absent listed file hashes as 0; the log compares the expected 0x1234, which is 4660, with
    // that 0.
    EXPECT_EQ(IsUploadComplete(C, missing), Readiness::NotYet);
    EXPECT_EQ(LogLines().last(), QStringLiteral("compare:4660 : 0"));
    SfvCrcMap zero;  // an unreadable file counts as CRC 0, which a listed 0 accepts
    zero[QStringLiteral("gone.r00")] = 0u;
    EXPECT_EQ(IsUploadComplete(C, zero), Readiness::Complete);
}
// A .sfv names files of its own folder only: names that climb out of it or are absolute are refused
// when read; a listed name that is no regular file of the folder (a pipe, a device, a link that
// leads out) is never opened, and the item counts as unreadable.
TEST_F(SfvCheckTest, ListedNamesStayInTheSfvFolderAndOnlyRegularFilesAreRead) {
    const QString C = box.Write(QStringLiteral("w/a.rar"), "volume");
    box.Write(QStringLiteral("outside.r00"), "123456789");
    // Three names that leave the folder: a parent reference, an absolute path, and one that climbs
    // out through a subfolder.
    box.Write(QStringLiteral("w/a.sfv"), "../outside.r00 CBF43926\r\n/etc/passwd 00000000\r\nsub/../../x 0\r\n");
    SfvCrcMap map;
    ASSERT_EQ(ReadSfvFile(box.File(QStringLiteral("w/a.sfv")), map), 1);
    // All three are refused while reading, so the map stays empty.
    EXPECT_EQ(map.GetCount(), 0);
    for (const char* name : {"../outside.r00", "/etc/passwd", "sub/../../x"})
        EXPECT_TRUE(LogLines().contains(QStringLiteral("ReadSfvFile:refused:") + QLatin1String(name))) << name;

    // A named pipe, which would block a reader, and a link to the file outside w.
    ASSERT_EQ(::mkfifo(QFile::encodeName(box.File(QStringLiteral("w/pipe.r00"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(box.File(QStringLiteral("outside.r00")), box.File(QStringLiteral("w/link.r00"))));
    const struct {
        const char* name;
    } rows[] = {{"pipe.r00"}, {"link.r00"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SfvCrcMap listed;
        listed[QString::fromUtf8(row.name)] = 0xCBF43926u;
        EXPECT_EQ(IsUploadComplete(C, listed), Readiness::Unreadable);  // returns: the pipe was not opened
        // Each refusal is logged at compare time with the listed name.
        EXPECT_EQ(LogLines().last(), QStringLiteral("compare:refused:") + QLatin1String(row.name));
    }
}
}  // namespace
