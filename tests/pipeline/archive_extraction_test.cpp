/*
 * Tests volume set discovery and extraction. FindVolumeSet turns any volume's path into the
 * ordered list of that set's volumes, and ExtractArchiveSet extracts the whole set into a
 * destination. ExtractArchiveSet returns 1 on success, -1 when some entries were refused but the
 * rest were extracted, and 0 on failure, which also writes one failed log line. Archives come from
 * the fixture directory or are written into the sandbox by MakeZip, and the sandbox also supplies
 * the log lines checked here.
 */
#include "pipeline/archive_extraction.h"

#include "pipeline/file_crc32.h"
#include "pipeline_sandbox.h"

#include <QDir>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <random>

namespace {
// The fixture root is a compile-time string joined to /archives.
const QString kArchives = QStringLiteral(TESSPAR_TEST_FIXTURES "/archives");

struct Entry {
    const char* path;
    QByteArray data;
    // A non-null target makes the entry a symbolic link, and then no data is written for it.
    const char* symlink = nullptr;
};

// A ZIP made with libarchive's writer; entry names are taken as given, unsafe ones included.
QByteArray MakeZip(const QList<Entry>& entries) {
    // The whole archive is written into a 1 MiB buffer and cut to the byte count libarchive
    // reports in used, so the entries must fit in that size.
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    QByteArray out(1 << 20, '\0');
    size_t used = 0;
    archive_write_open_memory(writer, out.data(), static_cast<size_t>(out.size()), &used);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path);
        archive_entry_set_perm(entry, 0644);
        if (e.symlink) {
            // A link carries only its target; a regular file declares its size before its data is
            // written.
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.symlink);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
        }
        archive_write_header(writer, entry);
        if (!e.symlink) archive_write_data(writer, e.data.constData(), static_cast<size_t>(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    // used is final only after the writer has been closed, so the cut follows archive_write_close.
    out.truncate(static_cast<qsizetype>(used));
    return out;
}

class ArchiveExtractionTest : public PipelineSandbox {};

TEST_F(ArchiveExtractionTest, VolumeSetsAreFoundFromAnyOfTheirNames) {
    const QByteArray zip = MakeZip({{"a.txt", "a"}});
    // The ZIP bytes are split at fixed offsets into numbered files without regard to the format;
    // the set only works when the pieces are joined in order.
    box.Write(QStringLiteral("split/x.zip.001"), zip.left(10));
    box.Write(QStringLiteral("split/x.zip.002"), zip.mid(10, 10));
    box.Write(QStringLiteral("split/x.zip.003"), zip.mid(20));
    box.Write(QStringLiteral("lone/y.zip.002"), zip);
    box.Write(QStringLiteral("hole/z.001"), zip);
    box.Write(QStringLiteral("hole/z.003"), zip);
    box.Write(QStringLiteral("plain/z.zip"), zip);
    // Old naming in upper case: the .RAR file is the first volume and .R00 the second.
    box.Write(QStringLiteral("upper/OLD.RAR"), "x");
    box.Write(QStringLiteral("upper/OLD.R00"), "x");
    const QString rar4 = kArchives + QStringLiteral("/rar4-volumes/Film.part");
    const QString old = kArchives + QStringLiteral("/rar4-old-naming/Film.");
    const struct {
        QString trigger;
        QStringList volumes;
    } cases[] = {
        {rar4 + "2.rar", {rar4 + "1.rar", rar4 + "2.rar", rar4 + "3.rar"}},
        {old + "r00", {old + "rar", old + "r00", old + "r01"}},
        {old + "rar", {old + "rar", old + "r00", old + "r01"}},
        {box.File("split/x.zip.002"), {box.File("split/x.zip.001"), box.File("split/x.zip.002"), box.File("split/x.zip.003")}},
        {box.File("lone/y.zip.002"), {}},  // its first volume is missing
        {box.File("hole/z.003"), {}},      // its second volume is missing
        {box.File("plain/z.zip"), {box.File("plain/z.zip")}},
        {box.File("upper/OLD.R00"), {box.File("upper/OLD.RAR"), box.File("upper/OLD.R00")}},
        {box.File("missing.rar"), {}},
    };
    // Any volume finds its set, with the first volume first. A set with a missing volume, or a
    // trigger that does not exist, gives an empty list, and a single ZIP is a set of one.
    for (const auto& c : cases) EXPECT_EQ(FindVolumeSet(c.trigger), c.volumes) << c.trigger.toStdString();
    // Part 5 of the RAR5 set finds all 8 of its volumes.
    EXPECT_EQ(FindVolumeSet(kArchives + QStringLiteral("/rar5-volumes/Set.part05.rar")).size(), 8);
}

// Every set of the fixtures, triggered by a later volume, gives the entries MANIFEST.tsv lists.
TEST_F(ArchiveExtractionTest, RealVolumeSetsMatchTheirManifest) {
    // Each line holds the set directory, a volume list whose first word is the first volume, the
    // entry path, the size, and the CRC-32 in hex. Lines starting with # or with fewer than five
    // fields are skipped.
    QFile manifest(kArchives + QStringLiteral("/MANIFEST.tsv"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    QHash<QString, int> checked;
    for (const QByteArray& raw : manifest.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        if (raw.startsWith('#') || fields.size() < 5) continue;
        const QString set = fields[0];
        SCOPED_TRACE(set.toStdString());
        const QString firstVolume = fields[1].section(QLatin1Char(' '), 0, 0);
        const QString destination = box.File(QStringLiteral("out/") + set);
        // The manifest has one line per entry, but each set is extracted only once, from its last
        // volume in name order.
        if (!checked.contains(set)) {
            const QStringList volumes = QDir(kArchives + QLatin1Char('/') + set).entryList(QDir::Files, QDir::Name);
            ASSERT_GE(volumes.size(), 2);
            EXPECT_EQ(ExtractArchiveSet(kArchives + QLatin1Char('/') + set + QLatin1Char('/') + volumes.last(),
                                        destination), 1);
            EXPECT_EQ(FindVolumeSet(kArchives + QLatin1Char('/') + set + QLatin1Char('/') + volumes.last()).first(),
                      kArchives + QLatin1Char('/') + set + QLatin1Char('/') + firstVolume);
        }
        ++checked[set];
        const QString entry = destination + QLatin1Char('/') + fields[2];
        EXPECT_EQ(QFileInfo(entry).size(), fields[3].toLongLong()) << fields[2].toStdString();
        EXPECT_EQ(FileCrc32(entry), fields[4].trimmed().toUInt(nullptr, 16)) << fields[2].toStdString();
    }
    // Four distinct sets have to appear in the manifest.
    EXPECT_EQ(checked.size(), 4);
}

TEST_F(ArchiveExtractionTest, ZipAndSplitSetOverwriteTheDestination) {
    const QByteArray zip = MakeZip({{"dir/a.txt", "alpha"}, {"b.txt", "beta"}, {"影片.txt", "中文"}});
    box.Write(QStringLiteral("in/x.zip"), zip);
    // The last piece takes the remainder when the size is not a multiple of three.
    const qsizetype third = zip.size() / 3;
    box.Write(QStringLiteral("in/y.001"), zip.left(third));
    box.Write(QStringLiteral("in/y.002"), zip.mid(third, third));
    box.Write(QStringLiteral("in/y.003"), zip.mid(2 * third));
    for (const char* trigger : {"in/x.zip", "in/y.002"}) {
        SCOPED_TRACE(trigger);
        const QString relative = QStringLiteral("out/") + QString::fromUtf8(trigger).section('/', 1);
        const QString out = box.File(relative);
        // A stale b.txt is put in place first, so the check shows that extraction replaces
        // existing files.
        box.Write(relative + QStringLiteral("/b.txt"), "older content");
        EXPECT_EQ(ExtractArchiveSet(box.File(QString::fromUtf8(trigger)), out), 1);
        EXPECT_EQ(box.Read(out + QStringLiteral("/dir/a.txt")), "alpha");
        EXPECT_EQ(box.Read(out + QStringLiteral("/b.txt")), "beta");
        // Non-ASCII names and content come back as UTF-8.
        EXPECT_EQ(box.Read(out + QStringLiteral("/影片.txt")), QStringLiteral("中文").toUtf8());
    }
}

TEST_F(ArchiveExtractionTest, EntriesLeavingTheDestinationAreRefusedTheRestExtracted) {
    // Three entries leave the destination by path: parent steps, an absolute path, and steps after
    // a directory. One link points outside, while the other link and the plain file stay inside.
    box.Write(QStringLiteral("in/evil.zip"),
              MakeZip({{"../escaped.txt", "x"},
                       {"/tmp/tesspar-absolute-entry.txt", "x"},
                       {"inner/../../escaped2.txt", "x"},
                       {"out-link", "", "../../outside"},
                       {"in-link", "", "inner/good.txt"},
                       {"inner/good.txt", "good"}}));
    // The destination is two levels deep, so entries with parent steps would land in deep/ inside
    // the sandbox, where the test looks for them.
    const QString out = box.File(QStringLiteral("deep/out"));
    // The refusals give -1, yet the inner file and the inner link are still written.
    EXPECT_EQ(ExtractArchiveSet(box.File(QStringLiteral("in/evil.zip")), out), -1);
    EXPECT_EQ(box.Read(out + QStringLiteral("/inner/good.txt")), "good");
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/in-link")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/out-link")));
    EXPECT_FALSE(QFileInfo::exists(box.File(QStringLiteral("deep/escaped.txt"))));
    EXPECT_FALSE(QFileInfo::exists(box.File(QStringLiteral("deep/escaped2.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/tesspar-absolute-entry.txt")));
    // Each refused entry is logged under its name as stored in the archive.
    for (const char* name : {"../escaped.txt", "/tmp/tesspar-absolute-entry.txt", "inner/../../escaped2.txt", "out-link"})
        EXPECT_TRUE(LogLines().contains(QStringLiteral("ExtractWithWinRAR:refused:") + QString::fromUtf8(name))) << name;
}

TEST_F(ArchiveExtractionTest, MissingOrDamagedVolumesEndTheExtractionWithALogLine) {
    const QString rar4 = kArchives + QStringLiteral("/rar4-volumes/");
    QDir().mkpath(box.File(QStringLiteral("cut")));
    QFile::copy(rar4 + "Film.part1.rar", box.File(QStringLiteral("cut/Film.part1.rar")));
    QFile::copy(rar4 + "Film.part2.rar", box.File(QStringLiteral("cut/Film.part2.rar")));
    QDir().mkpath(box.File(QStringLiteral("gap")));
    QFile::copy(rar4 + "Film.part1.rar", box.File(QStringLiteral("gap/Film.part1.rar")));
    // Film.part3.rar without part 2 leaves a gap in the set.
    QFile::copy(rar4 + "Film.part3.rar", box.File(QStringLiteral("gap/Film.part3.rar")));
    QByteArray noise(5000, '\0');
    std::mt19937 random(3);
    // A fixed seed; the random bytes keep the compressed a.txt about as large as its data, so
    // cutting the archive in half leaves that entry incomplete.
    for (char& byte : noise) byte = static_cast<char>(random());  // does not compress
    const QByteArray zip = MakeZip({{"a.txt", noise}, {"b.txt", "b"}});
    box.Write(QStringLiteral("cut/short.zip"), zip.left(zip.size() / 2));
    box.Write(QStringLiteral("cut/junk.zip"), "not an archive at all");
    // A set missing its last volume, a set missing a middle volume, a truncated ZIP, a file that
    // is no archive, and a path that does not exist. Each returns 0 and adds exactly one failed
    // line.
    const char* cases[] = {"cut/Film.part2.rar", "gap/Film.part3.rar", "cut/short.zip", "cut/junk.zip",
                           "cut/nothing.rar"};
    for (const char* trigger : cases) {
        SCOPED_TRACE(trigger);
        const int before = CountLogLines(QStringLiteral("ExtractWithWinRAR:failed:"));
        EXPECT_EQ(ExtractArchiveSet(box.File(QString::fromUtf8(trigger)), box.File(QStringLiteral("out"))), 0);
        EXPECT_EQ(CountLogLines(QStringLiteral("ExtractWithWinRAR:failed:")), before + 1);
    }
}
}  // namespace
