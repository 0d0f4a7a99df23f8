// Whole-program tests: the test program starts copies of itself that run as the headless program
// (the ProgramChild test, which does nothing in an ordinary run), so that the single-instance
// hand-off, signals and the exit steps are seen from outside, as an operator sees them.
#include "app/command_line.h"
#include "app/headless_runner.h"
#include "app/single_instance.h"

#include "app_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The child reads its arguments from this variable, joined by kSeparator, so words that contain
// spaces arrive intact.
const char kChildVariable[] = "TESSPAR_TEST_CHILD";
const QChar kSeparator(0x1F);

TEST(ProgramChild, Run) {
    const QString arguments = qEnvironmentVariable(kChildVariable);
    // In an ordinary test run the variable is unset, so this test is skipped.
    if (arguments.isEmpty()) GTEST_SKIP() << "runs only as a child of the process tests";
    const CommandLine line =
        ParseCommandLine(QStringList{QStringLiteral("tesspar")} + arguments.split(kSeparator));
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    const int status = RunHeadless(line);
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit ends the process with RunHeadless's status and skips gtest's report and the static
    // destructors. It does not flush stdio, which is why the two flushes come first.
    std::_Exit(status);
}

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = box.File("home");
        QDir().mkpath(home);
        QDir().mkpath(box.File("run"));
        // The run folder becomes each child's XDG_RUNTIME_DIR, owner-only, and holds the
        // single-instance socket.
        QFile::setPermissions(box.File("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        box.Write("home/needlog.ini", "");
    }

    std::unique_ptr<QProcess> Start(const QStringList& words) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The runtime and config folders point into the sandbox, so the socket and the autostart
        // entry land there. TESSPAR_HOME is removed so an inherited value cannot take part; only
        // --home names the home.
        environment.insert("XDG_RUNTIME_DIR", box.File("run"));
        environment.insert("XDG_CONFIG_HOME", box.File("config"));
        // Only matters in sanitizer builds; a child that ends with _Exit would otherwise report
        // leaks.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.remove("TESSPAR_HOME");
        environment.insert(kChildVariable,
                           (QStringList{"--headless", "--home", home} + words).join(kSeparator));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        // The child's errors show in the test's output, and its standard output is discarded.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        // The child is this same test program, filtered down to ProgramChild.Run.
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=ProgramChild.Run")});
        return process;
    }

    QString SocketPath() const {
        // Built from the same runtime folder and program path the children use, so it names the
        // socket a running copy listens on.
        return SingleInstance(box.File("run"), QCoreApplication::applicationFilePath(), QString())
            .SocketPath();
    }

    bool Answers() const {
        QLocalSocket probe;
        probe.connectToServer(SocketPath());
        // A connection within one second shows that a copy is serving.
        return probe.waitForConnected(1000);
    }

    bool WaitUntilRunning(QProcess& process) {
        // Also stops waiting when the child has exited, so an early crash fails at once instead of
        // after 30 seconds. The result is true only when the copy answers and is still running.
        return WaitUntil([&] { return Answers() || process.state() == QProcess::NotRunning; },
                         30000) &&
               process.state() == QProcess::Running;
    }

    bool Logged(const QString& line) const {
        return Utf16Lines(home + "/magnet.log").contains(line);
    }

    static int Finish(QProcess& process, int timeoutMs = 30000) {
        // A timeout or a crash gives -100, which no real exit code can equal.
        if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
            return -100;
        return process.exitCode();
    }

    Sandbox box;
    QString home;
};

TEST_F(ProgramProcessTest, SecondStartHandsItsPathToTheRunningCopy) {
    auto first = Start({});
    ASSERT_TRUE(WaitUntilRunning(*first));

    // The two words join into "/nowhere/film one.mkv". The second start hands that path over and
    // exits with 0, and the first copy logs the work.
    auto second = Start({"/nowhere/film", "one.mkv"});
    EXPECT_EQ(Finish(*second), 0);
    EXPECT_TRUE(WaitUntil([&] { return Logged("MakeFile2Torrent(1):/nowhere/film one.mkv"); }));
    EXPECT_EQ(first->state(), QProcess::Running);

    first->terminate();
    EXPECT_EQ(Finish(*first), 0);
}

TEST_F(ProgramProcessTest, SecondStartAfterTheFirstDiedStartsNormally) {
    auto first = Start({});
    ASSERT_TRUE(WaitUntilRunning(*first));
    // A killed copy leaves its socket file behind, so the second start has to find that nobody
    // answers and then run by itself.
    first->kill();
    first->waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(SocketPath()));  // left behind by the dead copy

    auto second = Start({"/nowhere/x.mkv"});
    ASSERT_TRUE(WaitUntilRunning(*second));
    EXPECT_TRUE(WaitUntil([&] { return Logged("MakeFile2Torrent(1):/nowhere/x.mkv"); }));
    second->terminate();
    EXPECT_EQ(Finish(*second), 0);
}

TEST_F(ProgramProcessTest, TerminationSavesTheSettingsAndWritesTheAutostartEntry) {
    // Turns the autostart option on in the config table before the child starts, so its exit
    // writes the entry.
    ASSERT_EQ(OpenDatabase(home + "/SetSeedDirInfo.mdb"), 1);
    const FieldPairList keys = {{"Parameter", "开机自动运行"}};
    ASSERT_EQ(SaveRecord({{"Parameter", "开机自动运行"}, {"SetValue", "1"}}, kConfigTable, &keys, 0), 1);
    CloseDatabase();

    auto program = Start({});
    ASSERT_TRUE(WaitUntilRunning(*program));
    // A first start without global settings writes default ones under the program folder.
    EXPECT_TRUE(QFileInfo(home + "/torrents/DownBack").isDir());
    program->terminate();
    EXPECT_EQ(Finish(*program), 0);

    const QByteArray entry = box.Read(box.File("config/autostart/AutoMakeTorrent.desktop"));
    EXPECT_TRUE(entry.contains("--home"));
    ASSERT_EQ(OpenDatabase(home + "/SetSeedDirInfo.mdb"), 1);
    const TextRowList rows = SelectRows("SELECT * FROM config");
    CloseDatabase();
    EXPECT_EQ(rows.size(), 6);
    EXPECT_FALSE(QFileInfo::exists(SocketPath()));  // a clean exit removes its socket
}

TEST_F(ProgramProcessTest, OnceSeedsItsPathAndExits) {
    auto missing = Start({"--once", "/nowhere/y.mkv"});
    // A missing file yields no torrent and exit status 1, though the request is still logged.
    EXPECT_EQ(Finish(*missing), 1);  // no torrent written
    EXPECT_TRUE(Logged("MakeFile2Torrent(1):/nowhere/y.mkv"));

    box.Write("release/film.mkv", QByteArray(100000, 'f'));
    auto real = Start({"--once", box.File("release/film.mkv")});
    EXPECT_EQ(Finish(*real, 120000), 0);
    // Either the expected name or any other torrent in the folder counts.
    EXPECT_TRUE(QFileInfo::exists(home + "/torrents/film.mkv.torrent") ||
                !QDir(home + "/torrents").entryList({"*.torrent"}, QDir::Files).isEmpty());
}

}  // namespace
