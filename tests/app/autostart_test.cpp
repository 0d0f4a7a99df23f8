/*
 * Tests the autostart desktop entry: the folder it goes in, how its Exec command quotes the
 * program and home, and writing and removing it. It also tests whether ending an instance writes
 * or removes the entry according to the option. EndInstance needs an open database, which
 * DatabaseSandbox provides. The last case shows that when BeginInstance stops on a bad database,
 * an existing entry is left as it was.
 */
#include "app/autostart.h"
#include "app/instance_lifecycle.h"

#include "app_test_support.h"
#include "common/recording_message_box.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

const QString kEntry = QStringLiteral("AutoMakeTorrent.desktop");

// Returns the text after "Exec=" on the first such line, or empty when the entry has none.
QString ExecLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    return QString();
}

TEST(Autostart, FolderFollowsXdgConfigHome) {
    // Kept so the variable is put back for the tests that follow.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/cfg/here");
    EXPECT_EQ(AutostartFolder(), "/cfg/here/autostart");
    // An empty value counts as unset and falls back to ~/.config.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(AutostartFolder(), QDir::homePath() + "/.config/autostart");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(Autostart, CommandQuotesArgumentsAndNamesAForeignHome) {
    struct Case {
        const char* what;
        QString program;
        QString home;
        QString exec;
    };
    // A home equal to the program's folder adds no --home. In the third case, each quote, dollar,
    // backquote and backslash in the program path gets escaped and every % is doubled, while the
    // spaces in the home rely only on the surrounding quotes.
    const Case cases[] = {
        {"home is the program's folder", "/opt/tesspar/tesspar", "/opt/tesspar",
         R"("/opt/tesspar/tesspar")"},
        {"another home", "/usr/bin/tesspar", "/home/me/data",
         R"("/usr/bin/tesspar" --home "/home/me/data")"},
        {"reserved characters", R"(/opt/a "b" $c`d\e%f/tesspar)", "/opt/x y",
         R"("/opt/a \\"b\\" \\$c\\`d\\\\e%%f/tesspar" --home "/opt/x y")"},
    };
    for (const Case& c : cases) EXPECT_EQ(AutostartCommand(c.program, c.home), c.exec) << c.what;
}

TEST(Autostart, EntryWrittenAndRemoved) {
    Sandbox box;
    const QString folder = box.File("config/autostart");
    ASSERT_EQ(WriteAutostartEntry(folder, "/usr/bin/tesspar", box.Path()), 1);
    const QByteArray entry = box.Read(folder + "/" + kEntry);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_EQ(ExecLine(entry), QStringLiteral(R"("/usr/bin/tesspar" --home "%1")").arg(box.Path()));
    EXPECT_EQ(RemoveAutostartEntry(folder), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + kEntry));
    // Removing an entry that is already gone still returns 1.
    EXPECT_EQ(RemoveAutostartEntry(folder), 1);
}

TEST(Autostart, ExitWritesOrRemovesTheEntryWithTheOption) {
    DatabaseSandbox box;
    ASSERT_TRUE(box.Opened());
    const QString folder = box.File("autostart");
    const QString entry = folder + "/" + kEntry;

    Options options;
    options.autoStart = 1;
    EndInstance(options, folder);
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(ExecLine(box.Read(entry)).startsWith(
        QLatin1Char('"') + QCoreApplication::applicationFilePath() + QLatin1Char('"')));
    // The settings store was saved too: six rows.
    EXPECT_EQ(box.Rows("SELECT * FROM config").size(), 6);

    options.autoStart = 0;
    EndInstance(options, folder);
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST(Autostart, UntouchedAfterADatabaseFailure) {
    Sandbox box;
    RecordingMessageBox messages;
    box.Write(QStringLiteral("SetSeedDirInfo.mdb"), QByteArray("this is not a database file"));
    const QString folder = box.File("autostart");
    box.Write("autostart/" + kEntry, "kept as it was\n");

    Options options;
    options.autoStart = 1;
    // The text file under the database's name makes start-up fail, and the recording message box
    // catches its one error.
    EXPECT_EQ(BeginInstance(QString(), nullptr, options), InstanceStart::DatabaseFailed);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.All()[0].text, "数据库连接失败，确认对应数据库是否在当前路径下!");
    // Only a start that ran saves at exit: the program ends here without EndInstance.
    EXPECT_EQ(box.Read("autostart/" + kEntry), "kept as it was\n");
}

}  // namespace
