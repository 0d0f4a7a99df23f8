#pragma once

#include "app/release_engine.h"
#include "config/current_config.h"
#include "config/options.h"
#include "web/console_host.h"
#include "web/web_console.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The web console of the running program: what the console asks of the program is answered by
// the engine, the options and the settings in force. Started with the program when tesspar.ini
// enables it; stopped (and its threads joined) before the engine goes.
class ProgramConsole : public ConsoleHost {
public:
    // `settingsChanged` builds a new settings snapshot from the database.
    ProgramConsole(ReleaseEngine& engine, Options& options, CurrentConfig& config,
                   std::function<void()> settingsChanged);
    ~ProgramConsole() override;

    // Starts listening when tesspar.ini enables the console (by default headless only). An
    // empty text when it runs or is off; else why it could not start, already logged.
    QString Start(bool headless);
    void Stop();
    // The console's address, empty when it does not listen.
    QString Url() const;

    QString Version() const override;
    std::chrono::seconds Uptime() const override;
    bool IsMonitoring() const override;
    QString SetMonitoring(bool on) override;
    QList<WatchedFolderState> WatchedFolders() const override;
    QList<WorkItemState> WorkQueue() const override;
    int PublishNow(const QList<PublishRequest>& rows) override;
    Options& GetOptions() override { return options_; }
    void SettingsChanged() override;

private:
    ReleaseEngine& engine_;
    Options& options_;
    CurrentConfig& config_;
    std::function<void()> settingsChanged_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::unique_ptr<WebConsole> console_;
};
