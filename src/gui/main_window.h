#pragma once

#include "app/auto_publish_timer.h"
#include "config/main_window_bridge.h"
#include "app/synchronous_call.h"
#include "gui/dialogs/colored_dialog.h"

#include <QIcon>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class GradientProgressBar;
class QAction;
class QMenu;
class QPushButton;
class SingleInstance;
class TrayIcon;
namespace Ui {
class MainWindow;
}

// The program's only top-level window: its menu reaches every configuration dialog
// and the manual seeding commands, the progress bar runs while monitoring does, closing and
// minimising hide it in the notification area, and files dropped on it are seeded. Workers reach
// it through the bridge, whose calls run on the UI thread while the worker waits.
class MainWindow : public ColoredDialog, public MainWindowBridge {
    Q_OBJECT
public:
    static constexpr int kResourceId = 102;
    static constexpr int kAboutCommand = 16;
    static constexpr int kProgressTimerId = 1;
    static constexpr int kProgressIntervalMs = 100;

    // What the window calls outside itself; tests put recorders in.
    struct Services {
        std::function<void()> startMonitoring;
        std::function<void()> stopMonitoring;
        std::function<void(const QString&)> makeTorrent;
        // SaveRecord on PostLog, for UpdatePostLog.
        std::function<int(const FieldPairList&, const FieldPairList&)> updatePostLog;
        std::function<int()> autoPublishPass;
        std::function<int(QWidget*)> runGlobalSettingsDialog;
        static Services Defaults();
    };

    explicit MainWindow(const QString& handOffPath, QWidget* parent = nullptr);
    MainWindow(const QString& handOffPath, Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Registered at the end of start-up, so that later copies hand their paths to this window.
    void SetSingleInstance(SingleInstance* instance) { instance_ = instance; }
    // Without a notification area, closing and minimising only minimise (a hidden window could
    // not be brought back).
    void SetTrayAvailable(bool available) { trayAvailable_ = available; }
    void SetAutoPublishInterval(int ms) { autoPublishIntervalMs_ = ms; }

    // Shows the window and runs until the exit command; returns at once when start-up ended the
    // program (the torrent folder is missing).
    void RunUntilExit();
    bool EndedAtStartup() const { return endedAtStartup_; }
    // Waits for automatic publishing passes still running (exit).
    void WaitForPublishPasses() { autoPublish_.WaitForPasses(); }

    // The bridge, callable from any thread.
    void StartTimers() override;
    void TorrentMade() override;
    int UpdatePostLog(const FieldPairList& values, const FieldPairList& keys) override;

    // The window's messages and commands (UI thread).
    int OnTrayNotify(int iconId, int mouseMessage);
    void OnTorrentMade();
    int OnSeedPath(const QString& path);
    int OnUpdatePostLog(const FieldPairList& values, const FieldPairList& keys);
    void OnTimer(int timerId);
    void OnCommand(int id);
    void ExitCommand();

    // The button or menu command with the given control id.
    QPushButton* Button(int id) const;
    QAction* Command(int id) const;
    GradientProgressBar* Progress() const;
    QMenu* TrayMenu() const { return trayMenu_.get(); }
    bool TrayIconAdded() const;
    bool TimersRunning() const;
    int PublishPassesStarted() const { return autoPublish_.PassesStarted(); }

signals:
    void ExitRequested();

protected:
    int OnInitDialog() override;
    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildWindow();
    void ConnectCommands();
    void AddAboutCommand();
    void ShowLoadedToggles();
    void OnToggle(int command);
    void CloseModalDialogs();
    void HideToTray();
    void ShowFromTray();
    void ChooseFilesToSeed();
    void ChooseFolderToSeed();

    std::unique_ptr<Ui::MainWindow> ui_;
    Services services_;
    QString handOffPath_;
    QIcon icon_;
    std::unique_ptr<QMenu> trayMenu_;
    TrayIcon* tray_ = nullptr;
    SingleInstance* instance_ = nullptr;
    UiThreadCaller caller_;
    QTimer progressTimer_;
    AutoPublishTimer autoPublish_;
    int autoPublishIntervalMs_ = AutoPublishTimer::ConfiguredIntervalMs();
    bool trayAvailable_ = false;
    bool exiting_ = false;
    bool endedAtStartup_ = false;
};
