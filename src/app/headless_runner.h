#pragma once

#include "app/command_line.h"
#include "app/program_console.h"
#include "app/release_engine.h"
#include "config/current_config.h"
#include "config/options.h"
#include "pipeline/pipeline_events.h"

#include <QObject>
#include <QString>

#include <memory>

// The program without a window: the same start-up, monitoring, processing and publishing on a
// QCoreApplication. Message boxes go to magnet.log and standard error (the default service);
// SIGINT and SIGTERM are the exit command; a first start without global settings writes default
// ones. With --once it seeds its path, waits for that work and exits.
class HeadlessRunner : public QObject, public PipelineEvents {
    Q_OBJECT
public:
    struct Folders {
        QString socket;     // where the single-instance socket lives
        QString autostart;  // where the autostart entry goes
    };
    HeadlessRunner(const CommandLine& commandLine, const Folders& folders,
                   const EngineWaits& waits = EngineWaits());
    ~HeadlessRunner() override;

    // The whole run; returns the exit status.
    int Run();

    // Ends the event loop; the engine is stopped and the settings saved after it.
    void ExitCommand();

    // PipelineEvents: "自动制作种子数：N" on standard output.
    void TorrentMade() override;

private:
    int Finish(int status);

    CommandLine commandLine_;
    Folders folders_;
    EngineWaits waits_;
    Options options_;
    CurrentConfig config_;
    std::unique_ptr<ReleaseEngine> engine_;
    std::unique_ptr<ProgramConsole> console_;
    std::atomic<int> madeTorrents_{0};
};

// main's entry for --headless; needs a QCoreApplication.
int RunHeadless(const CommandLine& commandLine);
