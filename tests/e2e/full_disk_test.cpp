// A copy-to folder on a disk that fills up: the item that does not fit ends with a line in
// magnet.log, leaves the disk as it found it and is not published; the next item that fits is
// processed as usual. The disk is a small tmpfs mounted for the program alone.
#include "program_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <sys/statvfs.h>

namespace {

constexpr qint64 kDiskBytes = 2 * 1024 * 1024;

struct ZipEntry {
    QByteArray name;
    qint64 size;  // zero bytes, which pack into almost nothing
};

bool WriteZip(const QString& path, const std::vector<ZipEntry>& entries) {
    archive* zip = archive_write_new();
    bool ok = archive_write_set_format_zip(zip) == ARCHIVE_OK &&
              archive_write_open_filename(zip, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    const QByteArray zeros(1 << 20, '\0');
    for (const ZipEntry& item : entries) {
        if (!ok) break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, item.size);
        ok = archive_write_header(zip, entry) == ARCHIVE_OK;
        for (qint64 left = item.size; ok && left > 0; left -= zeros.size()) {
            const auto chunk = static_cast<size_t>(std::min<qint64>(left, zeros.size()));
            ok = archive_write_data(zip, zeros.constData(), chunk) == static_cast<la_ssize_t>(chunk);
        }
        archive_entry_free(entry);
    }
    ok = archive_write_close(zip) == ARCHIVE_OK && ok;
    archive_write_free(zip);
    return ok;
}

class FullDiskTest : public ProgramTest {
protected:
    void SetUp() override {
        for (const char* folder : {"watch", "copyto", "stage"})
            QDir().mkpath(box.File(QString::fromLatin1(folder)));
        QString why;
        wrapper = TmpfsWrapper(copyTo(), kDiskBytes, &why);
        if (wrapper.isEmpty()) GTEST_SKIP() << "no private tmpfs can be mounted here: " << why.toStdString();

        server.SetHandler([](const TestRequest&) { return TestResponse::With(200, "ok"); });
        ProgramSetup setup;
        setup.sites = {SiteRecord("site")};
        setup.triggerTypes = QStringLiteral(".mkv|.zip");
        // Copy mode 1: every item is copied (or extracted) into the copy-to folder.
        setup.monitoredFolders = {{watch(), copyTo(), QStringLiteral("无"), QStringLiteral("0"),
                                   QStringLiteral("1")}};
        ASSERT_TRUE(home.Prepare(setup));
        home.WriteSettings({QStringLiteral("SitePort=%1").arg(server.Port())});
        program.Start(wrapper);
        ASSERT_TRUE(program.WaitUntilReady());
    }

    QString watch() const { return box.File(QStringLiteral("watch")); }
    QString copyTo() const { return box.File(QStringLiteral("copyto")); }

    // An upload arriving whole in the monitored folder, as an FTP server renames a finished one.
    void Arrive(const QString& name, const QByteArray& bytes) {
        const QString staged = box.Write(QStringLiteral("stage/") + name, bytes);
        ASSERT_TRUE(QFile::rename(staged, watch() + QLatin1Char('/') + name));
    }
    void ArriveFile(const QString& name, const QString& stagedPath) {
        ASSERT_TRUE(QFile::rename(stagedPath, watch() + QLatin1Char('/') + name));
    }

    // Free bytes of the program's copy-to disk, as the program sees it.
    qint64 FreeOnDisk() const {
        struct statvfs info;
        const QByteArray path = QFile::encodeName(PathSeenBy(program.Pid(), copyTo()));
        if (::statvfs(path.constData(), &info) != 0) return -1;
        return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
    }

    // After a failed item the next one that fits goes all the way: torrent and publication.
    void ExpectTheNextItemPublished() {
        Arrive(QStringLiteral("small.mkv"), QByteArray(256 * 1024, 's'));
        const QString release = copyTo() + QStringLiteral("/small");
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto row = home.PostLogRowOf(release, SiteDomain("site"));
                return row && row->published == "1";
            },
            60000));
        EXPECT_TRUE(QFileInfo::exists(home.TorrentFolder() + QStringLiteral("/small.mkv.torrent")));
        EXPECT_EQ(home.PostLog().size(), 1);  // nothing of the failed item was published
        EXPECT_EQ(program.Terminate(), 0);
    }

    QStringList wrapper;
};

TEST_F(FullDiskTest, CopyThatDoesNotFitEndsTheItemAndFreesTheDisk) {
    const qint64 freeBefore = FreeOnDisk();
    ASSERT_GT(freeBefore, kDiskBytes / 2);
    Arrive(QStringLiteral("big.mkv"), QByteArray(3 * 1024 * 1024, 'b'));

    const QString release = copyTo() + QStringLiteral("/big");
    ASSERT_TRUE(WaitUntil([&] { return home.Logged(QStringLiteral("copyormove_pro:abandoned:")); }, 60000));
    EXPECT_TRUE(home.Logged(QStringLiteral("copyormove_pro:no space:") + release));
    EXPECT_FALSE(QFileInfo::exists(PathSeenBy(program.Pid(), release + QStringLiteral("/big.mkv"))))
        << "the part of the copy that fitted was left behind";
    EXPECT_GT(FreeOnDisk(), freeBefore - 64 * 1024);
    EXPECT_FALSE(QFileInfo::exists(home.TorrentFolder() + QStringLiteral("/big.mkv.torrent")));

    ExpectTheNextItemPublished();
}

TEST_F(FullDiskTest, ArchiveThatWouldOverflowTheDiskIsNotExtracted) {
    const qint64 freeBefore = FreeOnDisk();
    const QString zip = box.File(QStringLiteral("stage/bomb.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"readme.txt", 1000}, {"filler.bin", 64ll * 1024 * 1024}}));
    ASSERT_LT(QFileInfo(zip).size(), kDiskBytes / 2);  // small enough to look harmless
    ArriveFile(QStringLiteral("bomb.zip"), zip);

    ASSERT_TRUE(WaitUntil([&] { return home.Logged(QStringLiteral("copyormove_pro:abandoned:")); }, 60000));
    EXPECT_TRUE(home.Logged(QStringLiteral("ExtractWithWinRAR:failed:") + watch() +
                            QStringLiteral("/bomb.zip:no space for filler.bin")));
    EXPECT_TRUE(home.Logged(QStringLiteral("copyormove_pro:no space:") + copyTo() + QStringLiteral("/bomb")));
    EXPECT_FALSE(QFileInfo::exists(PathSeenBy(program.Pid(), copyTo() + QStringLiteral("/bomb/filler.bin"))));
    EXPECT_GT(FreeOnDisk(), freeBefore - 64 * 1024);
    EXPECT_FALSE(QFileInfo::exists(home.TorrentFolder() + QStringLiteral("/bomb.torrent")));

    ExpectTheNextItemPublished();
}

}  // namespace
