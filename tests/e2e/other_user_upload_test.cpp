// Uploads written by another user than the program's, as on a real server where the FTP server
// writes as its own account: the program can neither take a lease on such a file nor look into
// the writer's descriptors, so only what it sees from outside (the writer's close, a quiet file,
// the .sfv's CRCs, the FTP server's rename) may tell it that an upload is complete.
//
// The program runs as uid 65533, a slow writer as 65532, the FTP server's virtual user as 65534.
// Switching users needs root; the tests are skipped otherwise.
#include "upload_test.h"

#include "common/ftp_test_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uid_t kProgramUid = 65533;
constexpr uid_t kWriterUid = 65532;
const QString kArchives = QStringLiteral(TESSPAR_TEST_FIXTURES "/archives");

// setpriv's words that run the rest as `uid` (and the same gid) with no other groups.
QStringList AsUser(uid_t uid) {
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid),
            QStringLiteral("--regid=%1").arg(uid), QStringLiteral("--clear-groups")};
}

// CRC-32 (the .sfv's), computed here rather than by the program's own code.
quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uchar>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the folder and everything below it to uid:uid.
bool GiveTree(const QString& root, uid_t uid) {
    bool ok = ::lchown(QFile::encodeName(root).constData(), uid, uid) == 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0 && ok;
    return ok;
}

class OtherUserUploadTest : public UploadTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "setpriv is missing";
    }

    // The program's folders become the program user's; the sandbox may be passed through.
    bool HandOverToProgramUser() {
        ::chmod(QFile::encodeName(box.Path()).constData(), 0755);
        bool ok = true;
        for (const QString& folder : {home.Path(), home.RuntimeFolder(), home.ConfigFolder(), CopyTo()})
            ok = GiveTree(folder, kProgramUid) && ok;
        return ok;
    }
};

// A writer of another user fills a file in bursts, keeps it open and silent for longer than the
// quiet period, then writes a last burst and closes it. Nothing may be placed before the close;
// afterwards the release is placed whole and published once.
TEST_F(OtherUserUploadTest, AFileStillOpenByAnotherUsersWriterWaitsForItsClose) {
    const QStringList siteNames = {QStringLiteral("alpha")};
    ProgramSetup setup = WatchingSetup(siteNames);
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("QuietSeconds=2"),
                                        QStringLiteral("ReadinessPauseSeconds=1")}));
    ASSERT_EQ(::chmod(QFile::encodeName(Watched()).constData(), 01777), 0);
    ASSERT_TRUE(HandOverToProgramUser());
    ASSERT_TRUE(StartWatching(AsUser(kProgramUid)));

    const QString path = Watched() + QStringLiteral("/slow.bin");
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    // Five bursts 0.4 s apart, 4 s of silence with the file open, a last burst, the close.
    const QString script = QStringLiteral(
        "exec 3>\"$1\"; i=0; while [ $i -lt 5 ]; do head -c 4096 /dev/urandom >&3; sleep 0.4; "
        "i=$((i+1)); done; sleep 4; head -c 4096 /dev/urandom >&3; exec 3>&-");
    const QStringList words = AsUser(kWriterUid);
    writer.start(words.first(), words.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                           script, QStringLiteral("sh"), path});
    ASSERT_TRUE(writer.waitForStarted(5000));
    const QString content = CopyTo() + QStringLiteral("/slow");
    bool placedEarly = false;
    while (writer.state() != QProcess::NotRunning) {
        placedEarly = placedEarly || QFileInfo::exists(content) || torrents->Total() > 0;
        writer.waitForFinished(20);
    }
    const Clock::time_point closed = Clock::now();
    ASSERT_EQ(writer.exitCode(), 0);
    ASSERT_EQ(QFileInfo(path).ownerId(), kWriterUid);
    EXPECT_FALSE(placedEarly) << "placed while its writer still had it open";

    ASSERT_TRUE(Await([&] { return AllPublished({content}, siteNames); }, 60000));
    EXPECT_GT(torrents->FirstWrite(QStringLiteral("slow.bin.torrent")), closed);
    EXPECT_EQ(ReadAll(content + QStringLiteral("/slow.bin")), ReadAll(path));
    // The program could not see the writer and relied on the close it saw.
    EXPECT_TRUE(home.Logged(QStringLiteral("WhetherCouldMakeSeed:no close seen:") + path));
    EXPECT_TRUE(TerminatesCleanly(10000));
    ExpectOneTorrentAndOnePostEach({QStringLiteral("slow.bin.torrent")}, {QStringLiteral("slow.bin")},
                                   {content}, siteNames);
}

// One upload of a volume set: its volumes (local files, first volume first, under the names they
// are uploaded as) and the entries the release must hold.
struct VolumeSet {
    QString name;
    QString origin;  // where its volumes come from, for the report
    QStringList files;
    QStringList uploadNames;
    std::map<QString, QByteArray> entries;      // path in the release → bytes (made here)
    std::map<QString, QPair<qint64, quint32>> listed;  // path → size and CRC (MANIFEST.tsv)
};

// A ZIP of a few files of random bytes, made with libarchive's writer.
QByteArray MakeZip(const std::map<QString, QByteArray>& entries) {
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    QByteArray out(4 << 20, '\0');
    size_t used = 0;
    archive_write_open_memory(writer, out.data(), static_cast<size_t>(out.size()), &used);
    for (const auto& [path, data] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, data.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, data.constData(), static_cast<size_t>(data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    out.truncate(static_cast<qsizetype>(used));
    return out;
}

enum class FtpMode { Plain, Assisted };

void PrintTo(FtpMode mode, std::ostream* out) { *out << (mode == FtpMode::Plain ? "plain" : "FTP-assisted"); }

class FtpVolumeSetTest : public OtherUserUploadTest, public ::testing::WithParamInterface<FtpMode> {
protected:
    QString Local(const QString& set, const QString& name, const QByteArray& bytes) {
        return box.Write(QStringLiteral("local/%1/%2").arg(set, name), bytes);
    }

    // A fixture set under new names: volume i (from 0) is called names(i).
    VolumeSet FromFixture(const QString& name, const QString& fixture,
                          const std::function<QString(int)>& names) {
        VolumeSet set;
        set.name = name;
        const QStringList volumes =
            QDir(kArchives + QLatin1Char('/') + fixture).entryList(QDir::Files, QDir::Name);
        // The old naming sorts its first volume (.rar) after the later ones (.r00 …).
        QStringList ordered = volumes;
        if (!ordered.isEmpty() && ordered.last().endsWith(QStringLiteral(".rar")) &&
            !ordered.first().contains(QStringLiteral(".part")))
            ordered.prepend(ordered.takeLast());
        set.origin = fixture + QStringLiteral(" (") + QString::number(ordered.size()) + QStringLiteral(" volumes)");
        for (int i = 0; i < ordered.size(); ++i) {
            set.uploadNames.append(names(i));
            set.files.append(Local(name, names(i), ReadAll(kArchives + QLatin1Char('/') + fixture +
                                                           QLatin1Char('/') + ordered[i])));
        }
        QFile manifest(kArchives + QStringLiteral("/MANIFEST.tsv"));
        if (manifest.open(QIODevice::ReadOnly))
            for (const QByteArray& line : manifest.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split('\t');
                if (line.startsWith('#') || fields.size() < 5 || fields[0] != fixture.toUtf8()) continue;
                set.listed[QString::fromUtf8(fields[2])] = {fields[3].toLongLong(),
                                                            fields[4].trimmed().toUInt(nullptr, 16)};
            }
        return set;
    }

    // A ZIP cut into `count` pieces named x.001, x.002 …
    VolumeSet SplitZip(const QString& name, int count, std::mt19937& random) {
        VolumeSet set;
        set.name = name;
        set.origin = QStringLiteral("a ZIP cut into %1 pieces").arg(count);
        for (int file = 0; file < 3; ++file) {
            QByteArray bytes(count * 3000 + 777 * file, '\0');
            for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
            set.entries[QStringLiteral("part %1/data%2.bin").arg(file % 2).arg(file)] = bytes;
        }
        const QByteArray zip = MakeZip(set.entries);
        const qsizetype piece = (zip.size() + count - 1) / count;
        for (int i = 0; i < count; ++i) {
            const QString volume = QStringLiteral("%1.%2").arg(name).arg(i + 1, 3, 10, QLatin1Char('0'));
            set.uploadNames.append(volume);
            set.files.append(Local(name, volume, zip.mid(i * piece, piece)));
        }
        return set;
    }

    // "name.sfv" with the real CRC of every volume.
    QString SfvOf(const VolumeSet& set) {
        QByteArray text = "; made by the test\r\n";
        for (int i = 0; i < set.files.size(); ++i)
            text += set.uploadNames[i].toUtf8() + ' ' +
                    QByteArray::number(Crc32(ReadAll(set.files[i])), 16).rightJustified(8, '0').toUpper() +
                    "\r\n";
        return Local(set.name, set.name + QStringLiteral(".sfv"), text);
    }

    // Whether the release holds every entry of the set, whole.
    static ::testing::AssertionResult HoldsItsEntries(const VolumeSet& set, const QString& release) {
        for (const auto& [path, bytes] : set.entries)
            if (ReadAll(release + QLatin1Char('/') + path) != bytes)
                return ::testing::AssertionFailure() << path.toStdString() << " differs";
        for (const auto& [path, sizeAndCrc] : set.listed) {
            const QByteArray bytes = ReadAll(release + QLatin1Char('/') + path);
            if (bytes.size() != sizeAndCrc.first || Crc32(bytes) != sizeAndCrc.second)
                return ::testing::AssertionFailure() << path.toStdString() << ": " << bytes.size() << " bytes";
        }
        return ::testing::AssertionSuccess();
    }
};

// One upload in flight per set at a time, volume after volume, the .sfv first.
struct SetUpload {
    const VolumeSet* set = nullptr;
    QStringList queue;  // local files still to send, with their remote names in `remote`
    QStringList remote;
    QList<int> rates;
    std::unique_ptr<QProcess> current;
    Clock::time_point lastVolumeStarted = Clock::time_point::max();
    bool started = false;
    bool done = false;
};

// Every volume set the fixtures and the tools at hand allow, uploaded through pure-ftpd as its
// virtual user, slowly and volume by volume with its .sfv first, several sets at once: each
// must become exactly one release (extracted whole), one torrent and one post per site, and only
// once its last volume has begun to arrive. Plain: the program judges completion by itself.
// Assisted: FTP-assisted mode, pure-ftpd giving each upload its name only when it has ended.
TEST_P(FtpVolumeSetTest, EachSetBecomesOneReleaseOnlyAfterItsLastVolume) {
    if (const QString why = FtpTestServer::Unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const bool assisted = GetParam() == FtpMode::Assisted;
    const QStringList siteNames = {QStringLiteral("alpha"), QStringLiteral("beta")};
    ProgramSetup setup;
    setup.sites = siteNames;
    setup.triggerTypes = QStringLiteral(".rar|.001");
    setup.monitoredFolders = {FolderRow(1)};
    setup.ftpCheck = assisted ? 1 : 0;
    ASSERT_TRUE(PrepareWatching(setup, {QStringLiteral("QuietSeconds=2"),
                                        QStringLiteral("ReadinessPauseSeconds=1"),
                                        QStringLiteral("Workers=8")}));

    std::mt19937 random(TestSeed());
    const auto part = [](const QString& name, int width) {
        return [name, width](int i) {
            return QStringLiteral("%1.part%2.rar").arg(name).arg(i + 1, width, 10, QLatin1Char('0'));
        };
    };
    const auto old = [](const QString& name) {
        return [name](int i) {
            return i == 0 ? name + QStringLiteral(".rar")
                          : QStringLiteral("%1.r%2").arg(name).arg(i - 1, 2, 10, QLatin1Char('0'));
        };
    };
    // No RAR writer is free to use here: the RAR sets are the fixtures' (the 8-volume RAR5 set
    // also under the old names, which RAR gives with -vn); the 2- and 12-volume sets are ZIPs cut
    // into .001 pieces.
    std::vector<VolumeSet> sets;
    sets.push_back(FromFixture(QStringLiteral("Rar4New"), QStringLiteral("rar4-volumes"), part(QStringLiteral("Rar4New"), 1)));
    sets.push_back(FromFixture(QStringLiteral("Rar4Old"), QStringLiteral("rar4-old-naming"), old(QStringLiteral("Rar4Old"))));
    sets.push_back(FromFixture(QStringLiteral("Rar4Six"), QStringLiteral("rar4-two-entries"), part(QStringLiteral("Rar4Six"), 1)));
    sets.push_back(FromFixture(QStringLiteral("Rar5New"), QStringLiteral("rar5-volumes"), part(QStringLiteral("Rar5New"), 2)));
    sets.push_back(FromFixture(QStringLiteral("Rar5Old"), QStringLiteral("rar5-volumes"), old(QStringLiteral("Rar5Old"))));
    sets.push_back(SplitZip(QStringLiteral("Split2"), 2, random));
    sets.push_back(SplitZip(QStringLiteral("Split12"), 12, random));
    for (const VolumeSet& set : sets) ASSERT_GE(set.files.size(), 2) << set.name.toStdString();

    FtpTestServer ftp;
    FtpServerOptions options;
    options.temporaryNames = assisted;
    ASSERT_TRUE(ftp.Start(Watched(), options)) << ftp.Error().toStdString();
    ASSERT_TRUE(HandOverToProgramUser());
    ASSERT_TRUE(StartWatching(AsUser(kProgramUid)));

    // Each set takes about 6 s whatever its number of volumes, so that the program looks at
    // every set while it is incomplete (its first look comes 3 s after the first volume).
    constexpr int kSetMs = 6000;
    std::vector<SetUpload> uploads(sets.size());
    for (size_t s = 0; s < sets.size(); ++s) {
        SetUpload& upload = uploads[s];
        upload.set = &sets[s];
        upload.queue.append(SfvOf(sets[s]));
        upload.remote.append(sets[s].name + QStringLiteral(".sfv"));
        upload.rates.append(0);
        for (int i = 0; i < sets[s].files.size(); ++i) {
            upload.queue.append(sets[s].files[i]);
            upload.remote.append(sets[s].uploadNames[i]);
            const qint64 size = QFileInfo(sets[s].files[i]).size();
            upload.rates.append(static_cast<int>(std::max<qint64>(1024, size * sets[s].files.size() * 1000 / kSetMs)));
        }
    }
    // pure-ftpd takes 8 clients: four sets at a time.
    constexpr int kAtOnce = 4;
    QString failure;
    const bool uploaded = Await(
        [&] {
            torrents->Poll();
            for (SetUpload& upload : uploads) {
                if (upload.current && upload.current->state() == QProcess::NotRunning) {
                    if (!FinishUpload(*upload.current, 0, &failure)) return true;
                    upload.current.reset();
                    upload.done = upload.queue.isEmpty();
                }
            }
            // A set keeps its place from its first upload to its last.
            int active = 0;
            for (const SetUpload& upload : uploads) active += upload.started && !upload.done ? 1 : 0;
            for (SetUpload& upload : uploads) {
                if (upload.done || upload.current) continue;
                if (!upload.started) {
                    if (active >= kAtOnce) continue;
                    ++active;
                    upload.started = true;
                }
                if (upload.queue.size() == 1) upload.lastVolumeStarted = Clock::now();
                upload.current = StartUpload(ftp.LoginUrl(), upload.queue.takeFirst(),
                                             upload.remote.takeFirst(), upload.rates.takeFirst(), &failure);
                if (!upload.current) return true;
            }
            return std::all_of(uploads.begin(), uploads.end(), [](const SetUpload& u) { return u.done; });
        },
        180000);
    ASSERT_TRUE(uploaded && failure.isEmpty()) << failure.toStdString() << "\n" << ftp.Log().toStdString();

    QStringList torrentNames;
    QStringList titles;
    QStringList contents;
    for (const VolumeSet& set : sets) {
        torrentNames.append(set.name + QStringLiteral(".torrent"));
        titles.append(set.name);
        contents.append(CopyTo() + QLatin1Char('/') + set.name);
    }
    ASSERT_TRUE(Await([&] { return AllPublished(contents, siteNames); }, 90000));
    EXPECT_TRUE(TerminatesCleanly(10000));

    const QStringList releases = QDir(CopyTo()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const auto tallies = sites.Tallies();
    for (size_t s = 0; s < sets.size(); ++s) {
        const VolumeSet& set = sets[s];
        SCOPED_TRACE(set.name.toStdString());
        const QString release = CopyTo() + QLatin1Char('/') + set.name;
        EXPECT_TRUE(HoldsItsEntries(set, release));
        EXPECT_GT(torrents->FirstWrite(set.name + QStringLiteral(".torrent")), uploads[s].lastVolumeStarted);
        EXPECT_GT(sites.FirstPostOf(set.name), uploads[s].lastVolumeStarted);
        int posts = 0;
        for (const QString& site : siteNames)
            posts += tallies.value(site).value(set.name).outside + tallies.value(site).value(set.name).inside;
        std::cout << (assisted ? "assisted " : "plain ") << set.name.toStdString() << " from "
                  << set.origin.toStdString() << ": "
                  << releases.filter(QRegularExpression(QLatin1Char('^') + set.name + QLatin1Char('$'))).size()
                  << " release, " << torrents->Counts().value(set.name + QStringLiteral(".torrent"))
                  << " torrent, " << posts << " posts on " << siteNames.size() << " sites" << std::endl;
    }
    EXPECT_EQ(releases.size(), static_cast<qsizetype>(sets.size())) << releases.join(QLatin1Char(' ')).toStdString();
    ExpectOneTorrentAndOnePostEach(torrentNames, titles, contents, siteNames);
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpVolumeSetTest, ::testing::Values(FtpMode::Plain, FtpMode::Assisted),
                         [](const ::testing::TestParamInfo<FtpMode>& info) {
                             return info.param == FtpMode::Plain ? "Plain" : "AssistedTemporaryNames";
                         });

}  // namespace
