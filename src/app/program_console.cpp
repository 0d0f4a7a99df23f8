/*
 * Answers the web console's questions for the running program. State comes from the ReleaseEngine,
 * settings come from the config snapshot in force, and changes go back through the engine or the
 * settingsChanged callback. Start reads the console settings, then builds and starts a WebConsole.
 * On either kind of failure it logs the error, prints it to standard error and drops the console.
 * Stop must come before the engine it refers to is destroyed.
 */
#include "app/program_console.h"

#include "app/startup_sequence.h"
#include "support/log_writer.h"
#include "web/web_console_settings.h"

#include <cstdio>

ProgramConsole::ProgramConsole(ReleaseEngine& engine, Options& options, CurrentConfig& config,
                               std::function<void()> settingsChanged)
    : engine_(engine), options_(options), config_(config), settingsChanged_(std::move(settingsChanged)) {}

ProgramConsole::~ProgramConsole() { Stop(); }

QString ProgramConsole::Start(bool headless) {
    const WebConsoleSettingsRead read = ReadWebConsoleSettings(headless);
    QString error = read.error;
    // A settings read error skips building the console; both kinds of error end in the same branch
    // below.
    if (error.isEmpty()) {
        console_ = std::make_unique<WebConsole>(*this, read.settings);
        error = console_->Start();
    }
    if (!error.isEmpty()) {
        LogLine(QStringLiteral("WebConsole:") + error);
        std::fprintf(stderr, "tesspar: %s\n", qPrintable(error));
        // With console_ reset, Url returns an empty text and Stop does nothing.
        console_.reset();
    } else if (console_ && console_->IsListening()) {
        LogLine(QStringLiteral("WebConsole:listening:") + console_->Url());
    }
    return error;
}

void ProgramConsole::Stop() {
    if (console_) console_->Stop();
}

QString ProgramConsole::Url() const {
    return console_ && console_->IsListening() ? console_->Url() : QString();
}

QString ProgramConsole::Version() const { return ProductVersion(); }

std::chrono::seconds ProgramConsole::Uptime() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_);
}

bool ProgramConsole::IsMonitoring() const { return engine_.IsMonitoring(); }

QString ProgramConsole::SetMonitoring(bool on) {
    if (on) {
        // Monitoring can start only when the snapshot in force has global settings; the returned
        // text is the console's error message.
        if (!config_.Get()->hasGlobalSettings) return QStringLiteral("没有全局设置，无法开始监控");
        engine_.StartMonitoring();
    } else {
        engine_.StopWatching();
    }
    return QString();
}

QList<WatchedFolderState> ProgramConsole::WatchedFolders() const {
    QList<WatchedFolderState> folders;
    // While not monitoring, the list is empty even if folders are configured.
    if (!engine_.IsMonitoring()) return folders;
    for (const auto& [path, watched] : engine_.WatchedFolders())
        folders.append({path, watched ? FolderHealth::kWatched : FolderHealth::kMissing, QString()});
    return folders;
}

QList<WorkItemState> ProgramConsole::WorkQueue() const {
    QList<WorkItemState> items;
    for (const ReleaseEngine::ItemState& item : engine_.Items()) {
        // Only the hashing stage reports a percentage, clamped at 0; every other stage gets -1.
        // For example, hashing with percent -1 shows 0.
        const bool hashing = item.stage == QStringLiteral("hashing");
        items.append({item.path, item.stage, hashing ? std::max(0, item.percent) : -1, item.started});
    }
    return items;
}

int ProgramConsole::PublishNow(const QList<PublishRequest>& rows) {
    const RunConfigPtr config = config_.Get();
    int taken = 0;
    for (const PublishRequest& row : rows) {
        // Rows whose site is missing from the snapshot are skipped. The count covers only rows the
        // engine queued, so a record already queued or in work adds nothing.
        if (!config->sites.Contains(row.site)) continue;
        if (engine_.PublishInBackground(row.contentPath, row.torrentPath, row.boardId,
                                        config->sites.Value(row.site)))
            ++taken;
    }
    return taken;
}

void ProgramConsole::SettingsChanged() {
    if (settingsChanged_) settingsChanged_();
}
