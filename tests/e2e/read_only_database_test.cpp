// The database becoming read-only under the running program (a read-only remount, an operator's
// mistake): the writes that fail are reported the way every database error is, the program keeps
// running and exits normally, and nothing it had stored is lost.
#include "program_test.h"

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace {

int Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

// Files the running program already holds open for writing must refuse its writes. Neither file
// modes (the tests run as root, and an open descriptor keeps its rights) nor a read-only bind
// mount (the open descriptors keep the writable mount) do that; the immutable attribute does,
// where the file system supports it and the process may set it.
class Immutable {
public:
    explicit Immutable(QStringList files) : files_(std::move(files)) {}
    ~Immutable() { Set(false); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool Set(bool on) {
        bool ok = true;
        for (const QString& file : files_)
            ok = Run(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), file}) == 0 && ok;
        return ok;
    }

private:
    QStringList files_;
};

// Whether a write through a descriptor opened before the file became immutable fails here.
bool ImmutableStopsOpenWriters(const QString& probe, QString& why) {
    QFile(probe).remove();
    const int fd = ::open(QFile::encodeName(probe).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = QStringLiteral("cannot create ") + probe;
        return false;
    }
    Immutable attribute({probe});
    const bool set = attribute.Set(true);
    const bool refused = set && ::write(fd, "x", 1) < 0;
    ::close(fd);
    attribute.Set(false);
    QFile(probe).remove();
    if (!set) why = QStringLiteral("chattr +i is not possible on this file system or for this user");
    else if (!refused) why = QStringLiteral("this file system lets open descriptors write to immutable files");
    return refused;
}

using ReadOnlyDatabaseTest = ProgramTest;

TEST_F(ReadOnlyDatabaseTest, FailedWritesAreReportedAndNothingStoredIsLost) {
    QString why;
    if (!ImmutableStopsOpenWriters(box.File(QStringLiteral("probe")), why))
        GTEST_SKIP() << "no way to make a file read-only for its open writers here: "
                     << why.toStdString();

    const QString alpha = Release(QStringLiteral("Alpha.Release"));
    const QString beta = Release(QStringLiteral("Beta.Release"));
    server.SetHandler([](const TestRequest&) { return TestResponse::With(200, "ok"); });
    ASSERT_TRUE(home.Prepare(ProgramSetup::ForSites({SiteRecord("site")})));
    home.WriteSettings({QStringLiteral("SitePort=%1").arg(server.Port())});
    program.Start();
    ASSERT_TRUE(program.WaitUntilReady());

    ASSERT_EQ(program.HandOff(alpha), 0);
    // The row is written at 0 before the post, then set to 1.
    ASSERT_TRUE(WaitUntil([&] { return Published(alpha, "site") == "1"; }, 30000));
    const QList<PostLogRow> stored = home.PostLog();
    ASSERT_EQ(stored.size(), 1);

    // The database file and its write-ahead log, where every write goes first.
    Immutable readOnly({home.Database(), home.Database() + QStringLiteral("-wal")});
    ASSERT_TRUE(readOnly.Set(true));
    ASSERT_EQ(program.HandOff(beta), 0);
    const QString torrent = home.TorrentFolder() + QStringLiteral("/Beta.Release.torrent");
    const QString refused =
        QStringLiteral("(种子路径:%1:").arg(torrent);  // the caption names the first column's value
    ASSERT_TRUE(WaitUntil([&] { return home.Logged(refused); }, 30000));
    EXPECT_TRUE(home.Logged(QStringLiteral("主键冲突，可能有相关记录已经添加！")));
    EXPECT_TRUE(program.StandardError().contains(refused));
    // The refusal above is the row written at 0 before the post; the post follows it.
    const auto betaPosted = [&] {  // the site has Beta: only its row is missing
        for (const TestRequest& request : server.Requests())
            if (request.target == "/site/do.php?op=post" && request.body.contains("Beta.Release"))
                return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(betaPosted, 30000));
    EXPECT_TRUE(program.IsRunning());

    // The exit saves the options; those writes fail and are reported too, and the exit is normal.
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_TRUE(home.Logged(QStringLiteral("(Parameter:开机自动运行:")));

    ASSERT_TRUE(readOnly.Set(false));
    EXPECT_EQ(home.IntegrityCheck(), "ok");
    EXPECT_EQ(home.PostLog(), stored);
}

}  // namespace
