#include "gui/tesspar_application.h"

#include "app/exit_signals.h"
#include "app/instance_lifecycle.h"
#include "gui/main_window.h"
#include "config/run_settings.h"
#include "app/single_instance.h"
#include "gui/widget_message_box.h"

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
                                                 applicationFilePath(), g_promoTag.Get());
    switch (BeginInstance(path, instance_.get())) {
    case InstanceStart::Run: break;
    case InstanceStart::HandedOff: return;
    case InstanceStart::HandOffFailed:
    case InstanceStart::DatabaseFailed:
        status_ = 1;
        return;
    }

    mainWindow_ = std::make_unique<MainWindow>(path);
    mainWindow_->SetSingleInstance(instance_.get());
    // A session that ends, or a service manager, asks with SIGTERM: the same as the exit command.
    ExitSignals exitSignals;
    connect(&exitSignals, &ExitSignals::ExitRequested, mainWindow_.get(),
            &MainWindow::ExitCommand);
    mainWindow_->RunUntilExit();
}

int TessparApplication::ShutDown() {
    if (messageBox_) messageBox_->SetLoopEnded();
    EndInstance();
    // The window stays until the application object goes, so that workers still finishing can
    // record their results through it.
    if (mainWindow_) mainWindow_->WaitForPublishPasses();
    return status_;
}

int TessparApplication::Run() {
    PrepareProgramFolder(commandLine_.home);
    messageBox_ = std::make_unique<WidgetMessageBox>();
    RunMainWindow();
    return ShutDown();
}

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
