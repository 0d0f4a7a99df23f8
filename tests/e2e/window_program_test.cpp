// The window lives in a module that the program loads only when it starts with one: a headless
// run never maps the window libraries, a window run does and hands releases over as before, and a
// program whose module is missing says so and ends instead of failing half-way.
#include "program_test.h"

#include <QFile>
#include <QProcess>

namespace {

// The files a running process has mapped, one line each, from /proc/PID/maps.
QString MappedFiles(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(maps.readAll());
}

using WindowProgramTest = ProgramTest;

TEST_F(WindowProgramTest, OnlyAWindowRunMapsTheWindowLibraries) {
    server.SetHandler([](const TestRequest&) { return TestResponse::With(200, "ok"); });
    ASSERT_TRUE(home.Prepare(ProgramSetup::ForSites({SiteRecord("site")})));
    home.WriteSettings({QStringLiteral("SitePort=%1").arg(server.Port())});

    program.Start();
    ASSERT_TRUE(program.WaitUntilReady());
    const QString headless = MappedFiles(program.Pid());
    ASSERT_TRUE(headless.contains(QStringLiteral("libQt6Core")));
    EXPECT_FALSE(headless.contains(QStringLiteral("libQt6Widgets")));
    EXPECT_FALSE(headless.contains(QStringLiteral("libQt6Gui")));
    EXPECT_FALSE(headless.contains(QStringLiteral("tesspar-window.so")));
    ASSERT_EQ(program.Terminate(), 0);

    program.StartWithWindow();
    ASSERT_TRUE(program.WaitUntilReady());
    const QString window = MappedFiles(program.Pid());
    EXPECT_TRUE(window.contains(QStringLiteral("/tesspar-window.so")));
    EXPECT_TRUE(window.contains(QStringLiteral("libQt6Widgets")));
    // The window program does the work as before: a release handed over is published.
    const QString release = Release(QStringLiteral("Window.Release"));
    ASSERT_EQ(program.HandOff(release), 0);
    EXPECT_TRUE(WaitUntil([&] { return Published(release, "site") == "1"; }, 60000));
    EXPECT_EQ(program.Terminate(), 0);
}

TEST_F(WindowProgramTest, WithoutItsModuleTheProgramSaysWhyAndEnds) {
    // A copy of the executable alone in a folder: no module beside it, none installed relative to it.
    const QString copy = box.File(QStringLiteral("alone/tesspar"));
    box.Write(QStringLiteral("alone/placeholder"), QByteArray());
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSPAR_EXECUTABLE), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.RuntimeFolder());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.ConfigFolder());
    process.setProcessEnvironment(environment);
    process.start(copy, {QStringLiteral("--home"), home.Path()});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()).trimmed(),
              QStringLiteral("tesspar: the window module tesspar-window.so is not installed beside "
                             "the program; start it with --headless to run without a window"));
    // The copy itself runs: only the window needs the module.
    QProcess headless;
    headless.setProcessEnvironment(environment);
    headless.start(copy, {QStringLiteral("--version")});
    ASSERT_TRUE(headless.waitForFinished(60000));
    EXPECT_EQ(headless.exitCode(), 0);
}

}  // namespace
