/*
 * Tests how names are resolved against the program folder. ResolveProgramPath joins a relative
 * name to ProgramFolder and leaves an absolute one unchanged. ProgramFolder prefers a folder set
 * with SetProgramFolder, then TESSPAR_HOME, then the executable's folder.
 */
#include "common/sandbox.h"
#include "support/program_path.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The expected value shows that a Sandbox makes its own folder the program folder, so relative
// names resolve inside it.
TEST(ProgramPathTest, RelativeNamesJoinTheProgramFolderAbsoluteOnesStay) {
    Sandbox sandbox;
    EXPECT_EQ(ResolveProgramPath(QStringLiteral("SetSeedDirInfo.mdb")),
              sandbox.Path() + QStringLiteral("/SetSeedDirInfo.mdb"));
    EXPECT_EQ(ResolveProgramPath(QStringLiteral("/srv/ftp/a.rar")),
              QStringLiteral("/srv/ftp/a.rar"));
}

TEST(ProgramPathTest, HomeOptionBeforeEnvironmentBeforeExecutableFolder) {
    const QByteArray saved = qgetenv("TESSPAR_HOME");
    SetProgramFolder(QString());
    qunsetenv("TESSPAR_HOME");
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());

    qputenv("TESSPAR_HOME", "/var/lib/tesspar/");
    // The trailing "/" of the environment value is trimmed off.
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/var/lib/tesspar"));
    SetProgramFolder(QStringLiteral("/opt/home"));
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/opt/home"));

    // Puts the override and TESSPAR_HOME back as they were for later tests. A variable that was
    // unset (a null value) is unset again rather than set to empty.
    SetProgramFolder(QString());
    if (saved.isNull())
        qunsetenv("TESSPAR_HOME");
    else
        qputenv("TESSPAR_HOME", saved);
}

// Eight threads resolve the same name 200 times each, and every result must be the whole path.
// Each thread writes only its own slot in results, so the vector itself needs no lock.
TEST(ProgramPathTest, ThreadsResolvingAtOnceEachGetTheWholePath) {
    SetProgramFolder(QString());
    std::vector<QString> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            for (int round = 0; round < 200; ++round)
                results[i] = ResolveProgramPath(QStringLiteral("magnet.log"));
        });
    for (std::thread& t : threads) t.join();
    const QString expected = QCoreApplication::applicationDirPath() + QStringLiteral("/magnet.log");
    for (const QString& r : results) EXPECT_EQ(r, expected);
}
