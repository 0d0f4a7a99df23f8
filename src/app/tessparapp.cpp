#include "app/tessparapp.h"

#include "app/exit_signals.h"
#include "app/instance_lifecycle.h"
#include "app/main_window.h"
#include "app/run_settings.h"
#include "app/single_instance.h"
#include "app/widget_message_box.h"

CTessparApp::CTessparApp(int& argc, char** argv, const CommandLine& commandLine)
    : QApplication(argc, argv), commandLine_(commandLine) {
    // The window hides in the notification area; only the exit command ends the program.
    setQuitOnLastWindowClosed(false);
}

CTessparApp::~CTessparApp() = default;

bool CTessparApp::InitInstance() {
    QString path;
    GetCommandLinePath(commandLine_.words, path);
    instance_ = std::make_unique<SingleInstance>(SingleInstance::DefaultSocketFolder(),
                                                 applicationFilePath(), g_promoTag.Get());
    switch (BeginInstance(path, instance_.get())) {
    case InstanceStart::Run: break;
    case InstanceStart::HandedOff: return false;
    case InstanceStart::HandOffFailed:
    case InstanceStart::DatabaseFailed:
        status_ = 1;
        return false;
    }

    mainWindow_ = std::make_unique<CTessparDlg>(path);
    mainWindow_->SetSingleInstance(instance_.get());
    // A session that ends, or a service manager, asks with SIGTERM: the same as the exit command.
    ExitSignals exitSignals;
    connect(&exitSignals, &ExitSignals::ExitRequested, mainWindow_.get(),
            &CTessparDlg::ExitCommand);
    mainWindow_->RunUntilExit();
    return false;
}

int CTessparApp::ExitInstance() {
    if (messageBox_) messageBox_->SetLoopEnded();
    EndInstance();
    // The window stays until the application object goes, so that workers still finishing can
    // record their results through it.
    if (mainWindow_) mainWindow_->WaitForPublishPasses();
    return status_;
}

int CTessparApp::Run() {
    PrepareProgramFolder(commandLine_.home);
    messageBox_ = std::make_unique<WidgetMessageBox>();
    InitInstance();
    return ExitInstance();
}

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
