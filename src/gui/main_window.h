#pragma once

#include "config/current_config.h"
#include "config/options.h"
#include "gui/dialogs/colored_dialog.h"
#include "gui/dialogs/dialog_context.h"
#include "pipeline/pipeline_events.h"

#include <QIcon>
#include <QString>
#include <QTimer>

#include <atomic>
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
// minimising hide it in the notification area, and files dropped on it are seeded. The engine's
// threads tell it of each torrent made; it never makes them wait for the UI thread.
class MainWindow : public ColoredDialog, public PipelineEvents {
    Q_OBJECT
public:
    static constexpr int kResourceId = 102;
    static constexpr int kAboutCommand = 16;
    static constexpr int kConsoleCommand = 32800;
    static constexpr int kProgressTimerId = 1;
    static constexpr int kProgressIntervalMs = 100;

    // What the window calls outside itself (the engine, the dialogs); tests put recorders in.
    struct Services {
        std::function<void()> startMonitoring;
        std::function<void()> stopMonitoring;
        std::function<void(const QString&)> makeTorrent;
        std::function<int(QWidget*)> runGlobalSettingsDialog;
        // For the dialogs (DialogContext).
        std::function<int(const QString&, const QString&, int, const SiteRecord&)> publish;
        std::function<void()> settingsChanged;
        // Start-up has loaded the settings and goes on running.
        std::function<void()> settingsLoaded;
    };

    MainWindow(const QString& handOffPath, Options& options, CurrentConfig& config,
               Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Registered at the end of start-up, so that later copies hand their paths to this window.
    void SetSingleInstance(SingleInstance* instance) { instance_ = instance; }
    // Without a notification area, closing and minimising only minimise (a hidden window could
    // not be brought back).
    void SetTrayAvailable(bool available) { trayAvailable_ = available; }
    // Where the web console answers ("" when it is off); its menu command opens it.
    void SetConsoleAddress(std::function<QString()> address) { consoleAddress_ = std::move(address); }

    // Shows the window and runs until the exit command; returns at once when start-up ended the
    // program (the torrent folder is missing).
    void RunUntilExit();
    bool EndedAtStartup() const { return endedAtStartup_; }

    // From the engine's threads: one more torrent; the caption follows on the UI thread.
    void TorrentMade() override;
    int MadeTorrentCount() const { return madeTorrents_; }

    // The window's messages and commands (UI thread).
    int OnTrayNotify(int iconId, int mouseMessage);
    void OnTorrentMade();
    int OnSeedPath(const QString& path);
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
    void AddConsoleCommand();
    void OpenConsole();
    void StartMonitoring();
    DialogContext Dialogs();

    std::unique_ptr<Ui::MainWindow> ui_;
    Options& options_;
    CurrentConfig& config_;
    Services services_;
    QString handOffPath_;
    QIcon icon_;
    std::unique_ptr<QMenu> trayMenu_;
    TrayIcon* tray_ = nullptr;
    SingleInstance* instance_ = nullptr;
    std::function<QString()> consoleAddress_;
    QTimer progressTimer_;
    std::atomic<int> madeTorrents_{0};
    bool trayAvailable_ = false;
    bool exiting_ = false;
    bool endedAtStartup_ = false;
};
