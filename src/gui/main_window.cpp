/*
 * Builds and runs the program's window. The form's buttons and every menu action with a control id
 * are routed through OnCommand, which dispatches to the dialogs, the seeding commands, the option
 * toggles and the help commands. OnInitDialog shows the loaded toggles, runs start-up, registers
 * the single-instance hand-over and seeds any path the program was started with. RunUntilExit then
 * runs a local event loop that only ExitRequested ends. ExitCommand sets exiting_ first, and
 * closeEvent and changeEvent read it, so closing and minimising hide to the tray only until then.
 */
#include "gui/main_window.h"

#include "gui/gradient_progress_bar.h"
#include "gui/help_menu.h"
#include "app/single_instance.h"
#include "app/startup_sequence.h"
#include "gui/tray_icon.h"
#include "support/paths.h"
#include "gui/dialogs/browse_for_folder.h"
#include "gui/dialogs/control_id.h"
#include "gui/dialogs/dialog_entry_points.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QThread>
#include <QVBoxLayout>

#include <array>

namespace {
// The window's commands, by the control ids of its two buttons and its menu items.
enum Command {
    // The values are the control ids that OnCommand switches on. The two buttons use the first
    // two; the rest belong to menu actions.
    kStart = 1,
    kExit = 2,
    kAddMonitoredFolders = 32771,
    kGlobalSettings = 32772,
    kPublicationLog = 32787,
    kChooseFiles = 32780,
    kChooseFolder = 32784,
    kPromoTag = 32789,
    kFeatureStrings = 32790,
    kExitProgram = 32777,
    kAutoPublish = 32774,
    kAutoStart = 32775,
    kFtpCheck = 32781,
    kPrivateTorrent = 32779,
    kHelp = 31779,
    kOpenSite = 32776,
    kLatestVersion = 32783,
    kContactAuthor = 32785,
};

// The option toggles, in the order of their check marks in the second popup.
struct Toggle {
    int command;
    // A pointer to an atomic member of Options, so one table can flip any of the four options.
    std::atomic<int> Options::*option;
};
// The order is the rule: a toggle's position in this array is the index of its check item in the
// second menu-bar popup, as OnToggle reads it.
const std::array<Toggle, 4> kToggles = {{
    {kAutoPublish, &Options::autoPublish},
    {kAutoStart, &Options::autoStart},
    {kFtpCheck, &Options::ftpCheck},
    {kPrivateTorrent, &Options::privateTorrent},
}};

const QString kTrayTip = QStringLiteral("单击可还原窗口！");
const QString kMonitoringText = QStringLiteral("监控中……");

// Any non-zero value counts as set: 0 gives 1, and 1 or 7 both give 0.
int Inverted(int value) { return value == 0 ? 1 : 0; }

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/main_window/icons/tesspar_%1.png").arg(size));
    return icon;
}

// The about command's text.
QString AboutText() {
    // If the resource cannot be opened, the text is empty and AddAboutCommand adds no item.
    QFile file(QStringLiteral(":/main_window/string_101.txt"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// A dropped folder arrives with a trailing separator; the pipeline splits names at the last one.
QString DroppedPath(const QUrl& url) {
    return QDir::toNativeSeparators(TrimTrailingSeparators(url.toLocalFile()));
}
}  // namespace

MainWindow::MainWindow(const QString& handOffPath, Options& options, CurrentConfig& config,
                       Services services, QWidget* parent)
    : ColoredDialog(kResourceId, parent, 0),
      ui_(std::make_unique<Ui::MainWindow>()),
      options_(options),
      config_(config),
      services_(std::move(services)),
      handOffPath_(handOffPath),
      trayAvailable_(TrayIcon::SystemTrayAvailable()) {
    // This must come before BuildWindow, whose ProgramIcon reads the main_window resources.
    Q_INIT_RESOURCE(main_window);
    languageSection = QStringLiteral("maindlg");
    WireBackgroundFill(true);
    WireControlColours(true);
    BuildWindow();
    ConnectCommands();
    // Every timeout goes through OnTimer with the progress timer's id.
    connect(&progressTimer_, &QTimer::timeout, this, [this] { OnTimer(kProgressTimerId); });
}

// The tray icon is removed explicitly so it does not outlive the window.
MainWindow::~MainWindow() { tray_->Remove(); }

DialogContext MainWindow::Dialogs() {
    // The context is built fresh for each dialog, so each one sees the current services and
    // references.
    return DialogContext{options_, config_, services_.publish, services_.settingsChanged};
}

void MainWindow::StartMonitoring() {
    // This is reached from the start button, from accept() and from the start-up hook. Each call
    // starts or restarts the 100 ms stepping timer.
    services_.startMonitoring();
    progressTimer_.start(kProgressIntervalMs);
    ui_->startButton->setText(kMonitoringText);
}

void MainWindow::BuildWindow() {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(ui_->menuBar);
    layout->addWidget(ui_->client);
    // With a fixed size constraint the window keeps the layout's size hint and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetDialogMenuBar(ui_->menuBar);
    setAcceptDrops(true);

    GradientProgressBar* progress = Progress();
    // The range is 0 to 100 with a step of 1, and OnTimer steps every 100 ms, so one sweep of the
    // bar takes about 10 seconds.
    progress->SetRange(0, 100);
    progress->SetStep(1);
    progress->SetPos(0);

    icon_ = ProgramIcon();
    tray_ = new TrayIcon(this);
    connect(tray_, &TrayIcon::Notified, this, &MainWindow::OnTrayNotify);
    // The tray menu has no parent; the unique_ptr owns it.
    trayMenu_ = std::make_unique<QMenu>();
    connect(trayMenu_->addAction(QStringLiteral("关闭")), &QAction::triggered, this,
            [this] { OnCommand(kExit); });
}

void MainWindow::ConnectCommands() {
    connect(ui_->startButton, &QPushButton::clicked, this, [this] { OnCommand(kStart); });
    connect(ui_->closeButton, &QPushButton::clicked, this, [this] { OnCommand(kExit); });
    // The form makes the menu's commands children of the dialog itself.
    for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (const std::optional<int> id = ControlId(action))
            connect(action, &QAction::triggered, this, [this, id = *id] { OnCommand(id); });
    }
}

int MainWindow::OnInitDialog() {
    ColoredDialog::OnInitDialog();
    AddAboutCommand();
    AddConsoleCommand();
    setWindowIcon(icon_);
    // The check marks are set before the settings load, so they reflect the options as they were
    // passed in.
    ShowLoadedToggles();

    StartupHooks hooks;
    hooks.openGlobalSet = [this] { services_.runGlobalSettingsDialog(this); };
    hooks.startMonitoring = [this] { StartMonitoring(); };
    // The startup hooks let the loader open the global settings dialog or start monitoring while
    // it runs.
    if (LoadRunSettings(config_, hooks) == StartupOutcome::EndProgram) {
        // The command-line path is not seeded: its worker would be cut off by the exit.
        endedAtStartup_ = true;
        done(QDialog::Accepted);
        return 1;
    }

    setWindowTitle(windowTitle() + ProductVersion());
    if (services_.settingsLoaded) services_.settingsLoaded();
    // Registration happens only after the settings have loaded. A path handed over by a later copy
    // restores the window and is seeded.
    if (instance_) {
        instance_->Register();
        connect(instance_, &SingleInstance::PathHandedOver, this, [this](const QString& path) {
            ShowFromTray();
            OnSeedPath(path);
        });
    }
    // The program's own command-line path is seeded last, once the settings are in place.
    if (!handOffPath_.isEmpty()) OnSeedPath(handOffPath_);
    return 1;
}

// Linux windows have no system menu to extend, so the about command closes the help menu, where
// desktop programs keep it.
void MainWindow::AddAboutCommand() {
    const QString text = AboutText();
    if (text.isEmpty()) return;
    QMenu* help = ui_->menuHelp;
    help->addSeparator();
    // The trimmed file text becomes the item's label.
    QAction* about = help->addAction(text);
    about->setObjectName(QStringLiteral("aboutAction"));
    SetControlId(about, kAboutCommand);
    connect(about, &QAction::triggered, this, [this] { OnCommand(kAboutCommand); });
}

// The web console, for an operator who prefers the browser; enabled only while it listens.
void MainWindow::AddConsoleCommand() {
    QMenu* operations = ui_->menuOperations;
    operations->addSeparator();
    QAction* console = operations->addAction(QStringLiteral("打开网页控制台"));
    console->setObjectName(QStringLiteral("openConsoleAction"));
    SetControlId(console, kConsoleCommand);
    connect(operations, &QMenu::aboutToShow, this, [this, console] {
        // This is checked each time the menu opens. With no address function, or an empty address,
        // the item is disabled.
        console->setEnabled(consoleAddress_ && !consoleAddress_().isEmpty());
    });
    connect(console, &QAction::triggered, this, [this] { OnCommand(kConsoleCommand); });
}

void MainWindow::OpenConsole() {
    // The address is read again on use, since it can change after the menu was shown.
    const QString address = consoleAddress_ ? consoleAddress_() : QString();
    if (!address.isEmpty()) QDesktopServices::openUrl(QUrl(address));
}

// Running each toggle on the inverted value leaves it exactly 0 or 1, with its check mark.
void MainWindow::ShowLoadedToggles() {
    for (const Toggle& toggle : kToggles) {
        std::atomic<int>& option = options_.*toggle.option;
        // Loaded 7 gives 0 here, then OnToggle makes it 1 and checked; loaded 0 gives 1, then 0
        // and unchecked.
        option = Inverted(option);
        OnToggle(toggle.command);
    }
}

void MainWindow::OnToggle(int command) {
    const QList<QAction*> popups = ui_->menuBar->actions();
    for (int position = 0; position < static_cast<int>(kToggles.size()); ++position) {
        const Toggle& toggle = kToggles[static_cast<size_t>(position)];
        if (toggle.command != command) continue;
        std::atomic<int>& option = options_.*toggle.option;
        option = Inverted(option);
        // value() returns null when the menu bar has fewer than two popups. The toggles must be
        // the first four actions of that popup, since separators also count as positions. An
        // unknown command changes nothing.
        QMenu* options = popups.value(1) ? popups.value(1)->menu() : nullptr;
        if (QAction* item = options ? options->actions().value(position) : nullptr)
            item->setChecked(option == 1);
        return;
    }
}

void MainWindow::RunUntilExit() {
    EnsureInitialized();
    // The window is never shown when start-up ended the program or an exit came first.
    if (endedAtStartup_ || exiting_) return;
    show();
    QEventLoop loop;
    // The loop ends only when ExitCommand emits ExitRequested.
    connect(this, &MainWindow::ExitRequested, &loop, &QEventLoop::quit);
    loop.exec();
}

void MainWindow::OnCommand(int id) {
    switch (id) {
    case kStart: StartMonitoring(); break;
    case kExit:
    case kExitProgram: ExitCommand(); break;
    case kAddMonitoredFolders: RunMonitoredFoldersDialog(this, Dialogs()); break;
    case kGlobalSettings: services_.runGlobalSettingsDialog(this); break;
    case kPublicationLog: RunPublicationLogDialog(this, Dialogs()); break;
    case kChooseFiles: ChooseFilesToSeed(); break;
    case kChooseFolder: ChooseFolderToSeed(); break;
    case kPromoTag: RunPromotionTagDialog(this, Dialogs()); break;
    case kFeatureStrings: RunFeatureStringsDialog(this, Dialogs()); break;
    case kAutoPublish:
    case kAutoStart:
    case kFtpCheck:
    case kPrivateTorrent: OnToggle(id); break;
    case kHelp: OpenUsageNotes(); break;
    case kOpenSite: OpenFirstSite(*config_.Get()); break;
    case kLatestVersion: CheckLatestVersion(this); break;
    case kContactAuthor: OpenContactPage(); break;
    case kAboutCommand: RunAboutDialog(this); break;
    case kConsoleCommand: OpenConsole(); break;
    // Unknown ids are ignored.
    default: break;
    }
}

void MainWindow::ExitCommand() {
    // exiting_ is set first so that closeEvent accepts and changeEvent stops hiding to the tray.
    // The modal dialogs are closed before the signal so the exit does not wait behind their loops.
    exiting_ = true;
    services_.stopMonitoring();
    progressTimer_.stop();
    tray_->Remove();
    CloseModalDialogs();
    hide();
    emit ExitRequested();
}

// A termination signal can arrive while a dialog or message box runs its own loop; the exit
// would wait behind it for an operator who may not be there.
void MainWindow::CloseModalDialogs() {
    // The cap ends the loop even if a modal widget will not go away. The loop stops at the first
    // pass that finds none, or finds this window.
    constexpr int kDeepestNesting = 16;
    for (int i = 0; i < kDeepestNesting; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == this) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

// Enter and Escape reach QDialog's accept() and reject(), so here they start monitoring or exit.
void MainWindow::accept() { OnCommand(kStart); }

void MainWindow::reject() { OnCommand(kExit); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (exiting_) {
        event->accept();
        return;
    }
    // Until the exit command, closing hides to the tray and the window is not destroyed.
    event->ignore();
    HideToTray();
}

void MainWindow::changeEvent(QEvent* event) {
    ColoredDialog::changeEvent(event);
    // Only changes into the minimised state are handled.
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    if (exiting_ || !trayAvailable_) return;
    // Changing the state from inside its own notification confuses some window managers.
    QTimer::singleShot(0, this, [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        HideToTray();
    });
}

void MainWindow::HideToTray() {
    // Without a tray the window only minimises, so it can still be brought back.
    if (!trayAvailable_) {
        showMinimized();
        return;
    }
    tray_->Add(icon_, kTrayTip, trayMenu_.get());
    hide();
}

void MainWindow::ShowFromTray() {
    // The minimised flag is cleared first, because showNormal() alone may leave a
    // restored-from-tray window iconified.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
}

int MainWindow::OnTrayNotify(int iconId, int mouseMessage) {
    // Other icon ids return 1; handled messages return 0. Both a double-click and a left-button
    // release restore the window.
    if (iconId != TrayIcon::kIconId) return 1;
    switch (mouseMessage) {
    case TrayIcon::kLeftButtonDoubleClick:
    case TrayIcon::kLeftButtonUp: ShowFromTray(); break;
    case TrayIcon::kRightButtonUp: trayMenu_->popup(QCursor::pos()); break;
    default: break;
    }
    return 0;
}

void MainWindow::OnTorrentMade() {
    // The count is read when the queued call runs, so several queued calls may all show the latest
    // total.
    setWindowTitle(QStringLiteral("自动制作种子数：%1").arg(madeTorrents_.load()));
}

int MainWindow::OnSeedPath(const QString& path) {
    // Always returns 0; the engine decides what to do with the path.
    services_.makeTorrent(path);
    return 0;
}

void MainWindow::OnTimer(int timerId) {
    if (timerId == kProgressTimerId) {
        GradientProgressBar* progress = Progress();
        progress->StepIt();
        // StepIt stops at 100 and the bar is reset to 0 on the same tick. The full bar is never
        // painted, since at the maximum the control shows only background.
        if (progress->GetPos() >= progress->GetUpper()) progress->SetPos(0);
    }
}

void MainWindow::TorrentMade() {
    // The count goes up before the call is queued, so OnTorrentMade already sees it.
    ++madeTorrents_;
    // Queued, never waited for: a worker must not depend on the UI thread, which may be busy in
    // a dialog or already past its event loop.
    QMetaObject::invokeMethod(this, &MainWindow::OnTorrentMade, Qt::QueuedConnection);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted; dropEvent then keeps only local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        // URLs that are not local files are skipped.
        if (url.isLocalFile()) services_.makeTorrent(DroppedPath(url));
    }
    event->acceptProposedAction();
}

void MainWindow::ChooseFilesToSeed() {
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QString(), QString(), QStringLiteral("All Files (*)"));
    for (const QString& file : files) services_.makeTorrent(QDir::toNativeSeparators(file));
}

void MainWindow::ChooseFolderToSeed() {
    QString folder;
    // Nothing is seeded unless BrowseForFolder returns true.
    if (BrowseForFolder(folder, this)) services_.makeTorrent(folder);
}

// Looks the control up by its control id among this window's children.
QPushButton* MainWindow::Button(int id) const { return FindControl<QPushButton>(this, id); }

QAction* MainWindow::Command(int id) const { return FindControl<QAction>(this, id); }

GradientProgressBar* MainWindow::Progress() const { return ui_->progressBar; }

bool MainWindow::TrayIconAdded() const { return tray_->IsAdded(); }

bool MainWindow::TimersRunning() const { return progressTimer_.isActive(); }
