#pragma once

#include "app/command_line.h"
#include "config/current_config.h"
#include "config/options.h"

#include <QApplication>

#include <memory>

class MainWindow;
class ProgramConsole;
class ReleaseEngine;
class SingleInstance;
class WidgetMessageBox;

// The window program's application object: the start-up steps (hand-off to a running copy,
// database, settings store), the main window until the exit command, then the exit steps.
class TessparApplication : public QApplication {
    Q_OBJECT
public:
    TessparApplication(int& argc, char** argv, const CommandLine& commandLine);
    ~TessparApplication() override;

    // Runs the main window until the exit command when start-up succeeds (else the exit status
    // says why it did not).
    void RunMainWindow();
    // Stops and joins the engine's threads, then saves the settings store and the autostart entry
    // (unless start-up ended early); returns the exit status.
    int ShutDown();
    // RunMainWindow, then ShutDown.
    int Run();

private:
    void RebuildSettings();

    CommandLine commandLine_;
    Options options_;
    CurrentConfig config_;
    std::unique_ptr<WidgetMessageBox> messageBox_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<MainWindow> mainWindow_;
    // After the window: its threads are stopped before the window they report to goes.
    std::unique_ptr<ReleaseEngine> engine_;
    std::unique_ptr<ProgramConsole> console_;
    bool began_ = false;
    int status_ = 0;
};

