#pragma once

#include "app/auto_publish_timer.h"
#include "app/command_line.h"
#include "config/main_window_bridge.h"
#include "app/synchronous_call.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// The program without a window: the same start-up, monitoring, processing and publishing on a
// QCoreApplication. Message boxes go to magnet.log and standard error (the default service);
// SIGINT and SIGTERM are the exit command; a first start without global settings writes default
// ones. With --once it seeds its path, waits for that work and exits.
class HeadlessRunner : public QObject, public MainWindowBridge {
    Q_OBJECT
public:
    struct Folders {
        QString socket;     // where the single-instance socket lives
        QString autostart;  // where the autostart entry goes
    };
    HeadlessRunner(const CommandLine& commandLine, const Folders& folders);
    ~HeadlessRunner() override;

    // The whole run; returns the exit status.
    int Run();

    void StartTimers() override;
    void TorrentMade() override;
    int UpdatePostLog(const FieldPairList& values, const FieldPairList& keys) override;

    // Stops the watchers and ends the event loop; the settings are saved after it.
    void ExitCommand();

private:
    int Finish(int status);
    void WaitForWorkersThenExit();

    CommandLine commandLine_;
    Folders folders_;
    UiThreadCaller caller_;
    AutoPublishTimer autoPublish_;
    std::thread waiter_;
    std::atomic<bool> waiterDone_{true};
};

// main's entry for --headless; needs a QCoreApplication.
int RunHeadless(const CommandLine& commandLine);
