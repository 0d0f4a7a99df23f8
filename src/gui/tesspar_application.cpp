#include "gui/tesspar_application.h"

#include "app/exit_signals.h"
#include "app/instance_lifecycle.h"
#include "app/program_console.h"
#include "app/release_engine.h"
#include "app/single_instance.h"
#include "app/event_wait.h"
#include "config/run_config_loader.h"
#include "gui/dialogs/dialog_entry_points.h"
#include "gui/main_window.h"
#include "gui/widget_message_box.h"

#include <thread>

TessparApplication::TessparApplication(int& argc, char** argv, const CommandLine& commandLine)
    : QApplication(argc, argv), commandLine_(commandLine) {
    // The window hides in the notification area; only the exit command ends the program.
    setQuitOnLastWindowClosed(false);
}

TessparApplication::~TessparApplication() = default;

void TessparApplication::RunMainWindow() {
    QString path;
    GetCommandLinePath(commandLine_.words, path);
    instance_ = std::make_unique<SingleInstance>(SingleInstance::DefaultSocketFolder(),
                                                 applicationFilePath(), options_.PromoTag());
    switch (BeginInstance(path, instance_.get(), options_)) {
    case InstanceStart::Run: began_ = true; break;
    case InstanceStart::HandedOff: return;
    case InstanceStart::HandOffFailed:
    case InstanceStart::DatabaseFailed:
        status_ = 1;
        return;
    }

    MainWindow::Services services;
    services.startMonitoring = [this] { engine_->StartMonitoring(); };
    services.stopMonitoring = [this] { engine_->StopWatching(); };
    services.makeTorrent = [this](const QString& seeded) { engine_->SubmitPath(seeded); };
    services.publish = [this](const QString& content, const QString& torrent, int board,
                              const SiteRecord& site) {
        return engine_->GetPublisher().PublishIfUnpublished(content, torrent, board, site);
    };
    services.settingsChanged = [this] { RebuildSettings(); };
    // The queue of an earlier run is resumed once the window's start-up has loaded the settings
    // its items are worked with.
    services.settingsLoaded = [this] { engine_->ResumeUnfinished(); };
    services.runGlobalSettingsDialog = [this](QWidget* parent) {
        return RunGlobalSettingsDialog(
            parent, DialogContext{options_, config_, nullptr, [this] { RebuildSettings(); }});
    };
    mainWindow_ = std::make_unique<MainWindow>(path, options_, config_, services);
    EngineWaits waits;
    waits.retryInterval = ConfiguredRetryInterval();
    waits.worker.quietPeriod = ConfiguredQuietPeriod();
    waits.worker.readinessPause = ConfiguredReadinessPause();
    engine_ = std::make_unique<ReleaseEngine>(options_, config_, mainWindow_.get(),
                                              ConfiguredWorkerCount(), waits);
    console_ = std::make_unique<ProgramConsole>(*engine_, options_, config_, [this] { RebuildSettings(); });
    console_->Start(false);
    mainWindow_->SetConsoleAddress([this] { return console_->Url(); });
    mainWindow_->SetSingleInstance(instance_.get());
    // A session that ends, or a service manager, asks with SIGTERM: the same as the exit command.
    ExitSignals exitSignals;
    connect(&exitSignals, &ExitSignals::ExitRequested, mainWindow_.get(),
            &MainWindow::ExitCommand);
    mainWindow_->RunUntilExit();
}

void TessparApplication::RebuildSettings() {
    config_.Replace(std::make_shared<const RunConfig>(LoadRunConfig()));
}

int TessparApplication::ShutDown() {
    if (messageBox_) messageBox_->SetLoopEnded();
    if (console_) console_->Stop();
    if (engine_) {
        // A worker may be waiting for a message box it asked for just before the loop ended:
        // the UI thread keeps serving such calls until every thread has been joined.
        std::atomic<bool> stopped{false};
        std::thread stopper([this, &stopped] {
            engine_->Stop();
            stopped = true;
        });
        WaitProcessingEvents([&stopped] { return stopped.load(); });
        stopper.join();
    }
    if (began_) EndInstance(options_);
    return status_;
}

int TessparApplication::Run() {
    PrepareProgramFolder(commandLine_.home);
    messageBox_ = std::make_unique<WidgetMessageBox>();
    RunMainWindow();
    return ShutDown();
}
