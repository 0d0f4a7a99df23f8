/*
 * Tests MainWindow's start-up, exit routes, tray handling, option toggles, drops, torrent
 * counting, progress timer and language file. Each window gets its services from a Recorder, which
 * counts monitoring starts and stops and settings dialogs, and collects the paths sent for
 * seeding. This lets the tests check what the window asked for without running those parts. The
 * fixture holds the sandbox database, a recording message box, the options and the current config,
 * all of which the window reads at start-up. Open returns a shown window with the tray enabled,
 * while Make only constructs one, for tests that drive RunUntilExit themselves.
 */
#include "gui/gradient_progress_bar.h"
#include "gui/main_window.h"
#include "app/version.h"

#include "app/app_test_support.h"
#include "common/recording_message_box.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString kCaption = QStringLiteral("Quillory主界面");

// Records what the window asks of the rest of the program.
struct Recorder {
    int monitoringStarts = 0;
    int monitoringStops = 0;
    int dialogs = 0;
    QStringList seeded;
    // An optional hook that runs inside the settings dialog service, letting a test act while
    // start-up is in that dialog.
    std::function<void()> dialogStores;

    // Each lambda captures this, so the recorder must outlive every window built from these
    // services; as a fixture member it does.
    MainWindow::Services Services() {
        MainWindow::Services services;
        services.startMonitoring = [this] { ++monitoringStarts; };
        services.stopMonitoring = [this] { ++monitoringStops; };
        services.makeTorrent = [this](const QString& path) { seeded << path; };
        services.runGlobalSettingsDialog = [this](QWidget*) {
            ++dialogs;
            if (dialogStores) dialogStores();
            // The dialog service always reports 0 as its result.
            return 0;
        };
        return services;
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    // Every test needs the sandbox database, so a failed open stops the test here.
    void SetUp() override { ASSERT_TRUE(box.Opened()); }

    // A configuration whose torrent folder exists, so that start-up starts monitoring.
    void Configure() {
        QDir().mkpath(box.File("torrents"));
        // The first of the seven fields names the torrent folder, which was just created.
        ASSERT_EQ(box.WriteGlobalset({box.File("torrents"), "", "", "", "", ".mkv", ""}), 1);
    }

    std::unique_ptr<MainWindow> Make(const QString& handOff = QString()) {
        // handOff is the path given on the command line; the options, the config and the
        // recorder's services are what the window works with.
        return std::make_unique<MainWindow>(handOff, options, config, recorder.Services());
    }

    std::unique_ptr<MainWindow> Open(const QString& handOff = QString()) {
        auto window = Make(handOff);
        // The tray is made available before initialisation, so that closing hides the window to
        // the tray instead of minimising it.
        window->SetTrayAvailable(true);
        window->EnsureInitialized();
        window->show();
        // Events left pending by showing the window are delivered before the test starts its
        // checks.
        QCoreApplication::processEvents();
        return window;
    }

    static void Key(QWidget* window, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(window, &release);
    }

    static QMenu* Popup(MainWindow& window, int index) {
        // Menu bar entry 0 is the operations menu, 1 holds the option toggles and 2 is help.
        return window.findChild<QMenuBar*>()->actions().value(index)->menu();
    }

    DatabaseSandbox box;
    RecordingMessageBox messages;
    Recorder recorder;
    Options options;
    CurrentConfig config;
};

TEST_F(MainWindowTest, StartUpShowsTheVersionAndRegistersTheWindow) {
    Configure();
    auto window = Open(box.File("film.mkv"));
    // The caption is the fixed text with the version appended.
    EXPECT_EQ(window->windowTitle(), kCaption + QStringLiteral(TESSPAR_VERSION));
    EXPECT_EQ(config.Get()->torrentDir, box.File("torrents"));  // the settings in force
    EXPECT_EQ(recorder.monitoringStarts, 1);
    // The command-line path is seeded after monitoring has started.
    EXPECT_EQ(recorder.seeded, QStringList{box.File("film.mkv")});
    // The about command closes the help menu.
    QAction* about = Popup(*window, 2)->actions().last();
    EXPECT_EQ(about->text(), "关于 Tesspar(&A)...");
    EXPECT_EQ(about, window->Command(MainWindow::kAboutCommand));
    // The fifth help entry is a separator.
    EXPECT_TRUE(Popup(*window, 2)->actions().value(4)->isSeparator());
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(MainWindowTest, MissingTorrentFolderEndsWithoutSeedingTheCommandLinePath) {
    ASSERT_EQ(box.WriteGlobalset({box.File("missing"), "", "", "", "", "", ""}), 1);
    auto window = Make(box.File("film.mkv"));
    // Start-up has already ended the run, so RunUntilExit does not wait for an exit.
    window->RunUntilExit();  // returns at once
    EXPECT_TRUE(window->EndedAtStartup());
    EXPECT_EQ(recorder.dialogs, 1);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_TRUE(recorder.seeded.isEmpty());
    EXPECT_EQ(recorder.monitoringStarts, 0);
}

TEST_F(MainWindowTest, EnterStartsMonitoringAndEscExits) {
    // Without a Globalset row, the settings dialog opens at start-up and monitoring is not
    // started.
    auto window = Open();  // no Globalset row: the window stays without monitoring
    EXPECT_EQ(recorder.dialogs, 1);
    EXPECT_EQ(recorder.monitoringStarts, 0);
    bool exitRequested = false;
    QObject::connect(window.get(), &MainWindow::ExitRequested, [&] { exitRequested = true; });

    Key(window.get(), Qt::Key_Return);
    // The start is polled, since it may happen after the key event has been handled.
    EXPECT_TRUE(WaitUntil([&] { return recorder.monitoringStarts == 1; }));
    EXPECT_FALSE(exitRequested);
    EXPECT_TRUE(window->isVisible());

    Key(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(exitRequested);
    EXPECT_EQ(recorder.monitoringStops, 1);
    // Esc stops monitoring once, requests the exit and hides the window.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ExitCommandsAllEndTheProgram) {
    auto window = Open();
    int exits = 0;
    QObject::connect(window.get(), &MainWindow::ExitRequested, [&] { ++exits; });
    // Command 32777, the second button and the tray menu's first entry are three exit routes; each
    // one emits ExitRequested and stops monitoring once.
    window->Command(32777)->trigger();
    window->Button(2)->click();
    window->TrayMenu()->actions().first()->trigger();
    EXPECT_EQ(window->TrayMenu()->actions().first()->text(), "关闭");
    EXPECT_EQ(exits, 3);
    EXPECT_EQ(recorder.monitoringStops, 3);
}

TEST_F(MainWindowTest, ExitDuringAModalDialogClosesItAndEndsTheRun) {
    // The exit arrives (as a termination signal does) while start-up's settings dialog is open.
    std::unique_ptr<MainWindow> window;
    bool hung = false;
    recorder.dialogStores = [&] {
        QDialog dialog(window.get());
        // The exit command arrives 50 ms after the nested dialog opens; exec returns only if the
        // exit closes that dialog.
        QTimer::singleShot(50, window.get(), &MainWindow::ExitCommand);
        // If the nested dialog is still open after 5 s, this fallback closes it and marks the test
        // as hung.
        QTimer::singleShot(5000, &dialog, [&] {
            hung = true;
            dialog.accept();
        });
        dialog.exec();
    };
    window = Make();
    window->SetTrayAvailable(true);
    // A second fallback at 6 s emits ExitRequested, so RunUntilExit still returns if the window
    // ignored the exit.
    QTimer::singleShot(6000, window.get(), [&] {
        hung = true;
        emit window->ExitRequested();
    });
    window->RunUntilExit();
    EXPECT_FALSE(hung);
    EXPECT_EQ(recorder.dialogs, 1);
    EXPECT_EQ(recorder.monitoringStops, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, CloseAndMinimiseHideTheWindowWhileTheProgramRuns) {
    auto window = Open();
    bool exitRequested = false;
    QObject::connect(window.get(), &MainWindow::ExitRequested, [&] { exitRequested = true; });

    window->close();
    EXPECT_TRUE(window->isHidden());
    // Closing with the tray available hides the window and puts its icon in the tray.
    EXPECT_TRUE(window->TrayIconAdded());

    // Notification 0x203 for icon 128 returns 0 and shows the window again, without removing the
    // icon.
    EXPECT_EQ(window->OnTrayNotify(128, 0x203), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->TrayIconAdded());  // the icon stays

    window->setWindowState(Qt::WindowMinimized);
    // Minimising is turned into hiding, which may happen after the state change has been handled,
    // hence the wait. The window is not left minimised, and the program keeps running.
    EXPECT_TRUE(WaitUntil([&] { return window->isHidden(); }));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(exitRequested);
    EXPECT_EQ(recorder.monitoringStops, 0);
}

TEST_F(MainWindowTest, WithoutANotificationAreaCloseOnlyMinimises) {
    auto window = Open();
    // Taking the tray away after start-up makes close fall back to minimising, with no tray icon.
    window->SetTrayAvailable(false);
    window->close();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->TrayIconAdded());
}

TEST_F(MainWindowTest, TrayNotificationOfAnotherIconIsIgnored) {
    auto window = Open();
    window->close();
    ASSERT_TRUE(window->isHidden());
    // Icon 129 is not this window's, so the notification returns 1 and changes nothing.
    EXPECT_EQ(window->OnTrayNotify(129, 0x203), 1);
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(window->OnTrayNotify(128, 0x200), 0);  // a mouse move does nothing
    EXPECT_TRUE(window->isHidden());
}

TEST_F(MainWindowTest, TogglesAreNormalisedAtStartAndInvertWithTheirCheckMarks) {
    struct Toggle {
        int command;
        // option refers to a field of the fixture's options member, so the window reads and
        // changes these very values.
        std::atomic<int>& option;
        int stored;
        int shown;
    };
    Toggle toggles[] = {
        {32774, options.autoPublish, 5, 1},
        {32775, options.autoStart, 0, 0},
        {32781, options.ftpCheck, -1, 1},
        {32779, options.privateTorrent, 1, 1},
    };
    // The stored values 5, 0, -1 and 1 are set before the window opens; start-up turns each
    // non-zero value into 1.
    for (const Toggle& t : toggles) t.option = t.stored;
    auto window = Open();
    // From here on, options names the menu and hides the fixture member, but the toggles already
    // hold references to its fields.
    QMenu* options = Popup(*window, 1);
    for (int i = 0; i < 4; ++i) {
        const Toggle& t = toggles[i];
        EXPECT_EQ(t.option, t.shown) << t.command;
        // The i-th action of the options menu is the toggle in row i of the table.
        EXPECT_EQ(options->actions()[i]->isChecked(), t.shown == 1) << t.command;
        window->Command(t.command)->trigger();
        // Each trigger flips the value between 0 and 1, and the check mark with it.
        EXPECT_EQ(t.option, 1 - t.shown) << t.command;
        EXPECT_EQ(options->actions()[i]->isChecked(), t.shown == 0) << t.command;
    }
    // The toggles change only the in-memory options; the config table is still empty.
    EXPECT_EQ(box.Rows("SELECT * FROM config").size(), 0);  // nothing stored until the exit
}

TEST_F(MainWindowTest, DroppedItemsAreSeededInDropOrder) {
    auto window = Open();
    QDir().mkpath(box.File("folder b"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(box.File("c.mkv")), QUrl::fromLocalFile(box.File("folder b") + "/"),
                  QUrl::fromLocalFile(box.File("a.rar"))});
    // A drop reaches only the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // The window must accept the entry, or the drop below would not be delivered to it.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // The paths are seeded in drop order, and the folder's trailing slash is not part of its path.
    EXPECT_EQ(recorder.seeded,
              (QStringList{box.File("c.mkv"), box.File("folder b"), box.File("a.rar")}));
}

// A worker tells of a torrent without waiting for the UI thread: the count is there at once, the
// caption follows when the UI thread gets to it.
TEST_F(MainWindowTest, TorrentMadeFromAWorkerCountsInTheCaption) {
    Configure();
    auto window = Open();
    for (int expected : {1, 2}) {
        // The worker calls TorrentMade directly from another thread, and it is joined before the
        // UI thread runs again.
        std::thread worker([&] { window->TorrentMade(); });
        worker.join();  // returned without the UI thread running
        EXPECT_EQ(window->MadeTorrentCount(), expected);
        // The caption changes on the UI thread, so it is polled until it shows the new count.
        EXPECT_TRUE(WaitUntil([&] {
            return window->windowTitle() == QStringLiteral("自动制作种子数：%1").arg(expected);
        }));
    }
}

TEST_F(MainWindowTest, StartingMonitoringRunsTheProgressBar) {
    auto window = Open();  // no Globalset row: not monitoring yet
    EXPECT_FALSE(window->TimersRunning());
    // Button 1 starts monitoring and the timers, and its text changes to show that state.
    window->Button(1)->click();
    EXPECT_TRUE(window->TimersRunning());
    EXPECT_EQ(recorder.monitoringStarts, 1);
    EXPECT_EQ(window->Button(1)->text(), "监控中……");

    GradientProgressBar* progress = window->Progress();
    // Each OnTimer(1) call advances the bar by one, so 99 ticks give position 99.
    for (int i = 0; i < 99; ++i) window->OnTimer(1);
    EXPECT_EQ(progress->GetPos(), 99);
    // The hundredth tick would reach the upper bound 100; the window sets the bar back to 0
    // instead.
    window->OnTimer(1);  // reaching the upper bound starts again
    EXPECT_EQ(progress->GetPos(), 0);
}

// Not configured, so that monitoring does not start and the start button keeps its text.
TEST_F(MainWindowTest, LanguageFileTranslatesCaptionControlsAndMenu) {
    // Lines outside the maindlg section are ignored. Inside it, the lines give, in order, the
    // caption, button 1, button 2, an empty line, the first menu's title and command 32771.
    QStringList lines = {"other==beginning", "x", "other==ending", "maindlg==beginning",
                         "Main window ", "Start", "Close", "", "Operations", "Add folders"};
    box.Write("Language00.ini", Utf16File(lines));
    auto window = Open();
    // The caption keeps its trailing space and has the version appended.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Main window ") + TESSPAR_VERSION);
    EXPECT_EQ(window->Button(1)->text(), "Start");
    EXPECT_EQ(window->Button(2)->text(), "Close");
    EXPECT_EQ(Popup(*window, 0)->title(), "Operations");
    EXPECT_EQ(window->Command(32771)->text(), "Add folders");
    EXPECT_EQ(window->Command(32772)->text(), "全局设置");  // the section ended before it
}

TEST_F(MainWindowTest, LanguageFileWithBareLineFeedsChangesNothing) {
    // The same kind of section, with lines ended by a bare "\n", leaves the caption and button 1
    // at their built-in texts.
    box.Write("Language00.ini", Utf16File({"maindlg==beginning", "Main window", "Start"}, "\n"));
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), kCaption + TESSPAR_VERSION);
    EXPECT_EQ(window->Button(1)->text(), "开始监控");
}

}  // namespace
