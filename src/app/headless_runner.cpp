#include "app/headless_runner.h"

#include "app/exit_signals.h"
#include "app/instance_lifecycle.h"
#include "app/single_instance.h"
#include "app/startup_sequence.h"
#include "config/default_global_settings.h"
#include "config/run_config_loader.h"
#include "data/database.h"
#include "support/log_writer.h"
#include "support/message_box.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

namespace {
const QString kNotConfigured = QStringLiteral(
    "没有全局设置，无法开始监控：Globalset 表中没有记录。");
}  // namespace

HeadlessRunner::HeadlessRunner(const CommandLine& commandLine, const Folders& folders,
                               const EngineWaits& waits)
    : commandLine_(commandLine), folders_(folders), waits_(waits) {}

HeadlessRunner::~HeadlessRunner() { engine_.reset(); }

int HeadlessRunner::Run() {
    QString path;
    GetCommandLinePath(commandLine_.words, path);
    // A --once run is a job of its own: it does its path's work itself, so that its exit status
    // can tell whether a torrent was written, and it leaves the hand-off to the resident copy.
    SingleInstance instance(folders_.socket, QCoreApplication::applicationFilePath(),
                            options_.PromoTag());
    switch (BeginInstance(path, commandLine_.once ? nullptr : &instance, options_)) {
    case InstanceStart::Run: break;
    case InstanceStart::HandedOff: return 0;
    case InstanceStart::HandOffFailed:
    case InstanceStart::DatabaseFailed: return 1;
    }

    ExitSignals exitSignals;
    connect(&exitSignals, &ExitSignals::ExitRequested, this, &HeadlessRunner::ExitCommand);

    if (waits_.retryInterval == EngineWaits().retryInterval)
        waits_.retryInterval = ConfiguredRetryInterval();
    if (waits_.worker.quietPeriod == WorkerWaits().quietPeriod)
        waits_.worker.quietPeriod = ConfiguredQuietPeriod();
    if (waits_.worker.readinessPause == WorkerWaits().readinessPause)
        waits_.worker.readinessPause = ConfiguredReadinessPause();
    engine_ = std::make_unique<ReleaseEngine>(options_, config_, this, ConfiguredWorkerCount(), waits_);
    StartupHooks hooks;
    hooks.openGlobalSet = [] { WriteDefaultGlobalSettings(); };
    if (commandLine_.once)
        hooks.startMonitoring = [] {};  // a one-off job watches no folders
    else
        hooks.startMonitoring = [this] { engine_->StartMonitoring(); };
    switch (LoadRunSettings(config_, hooks)) {
    case StartupOutcome::Monitoring: break;
    case StartupOutcome::EndProgram: return Finish(1);
    case StartupOutcome::NotConfigured:
        ShowMessage(kNotConfigured);
        return Finish(1);
    }

    if (commandLine_.once) {
        // The one path only: the queue of the resident copy is left to it. The wait runs beside
        // the event loop, so that SIGTERM still ends the run.
        if (!path.isEmpty() && engine_->SubmitPath(path)) {
            std::jthread waiter([this] {
                engine_->WaitIdle();
                QMetaObject::invokeMethod(this, &HeadlessRunner::ExitCommand, Qt::QueuedConnection);
            });
            QCoreApplication::exec();
            engine_->Stop();  // ends the wait when the loop ended for a signal
        }
        return Finish(engine_->WrittenTorrentCount() > 0 ? 0 : 1);
    }
    engine_->ResumeUnfinished();
    console_ = std::make_unique<ProgramConsole>(*engine_, options_, config_, [this] {
        config_.Replace(std::make_shared<const RunConfig>(LoadRunConfig()));
    });
    console_->Start(true);
    if (!instance.Register())
        std::fprintf(stderr, "tesspar: another copy answers on %s\n",
                     qPrintable(instance.SocketPath()));
    connect(&instance, &SingleInstance::PathHandedOver, this,
            [this](const QString& handed) { engine_->SubmitPath(handed); });
    if (!path.isEmpty()) engine_->SubmitPath(path);

    QCoreApplication::exec();
    return Finish(0);
}

int HeadlessRunner::Finish(int status) {
    // Every thread is joined before the settings are saved and the database closes.
    if (console_) console_->Stop();
    if (engine_) engine_->Stop();
    EndInstance(options_, folders_.autostart);
    return status;
}

void HeadlessRunner::ExitCommand() { QCoreApplication::exit(0); }

void HeadlessRunner::TorrentMade() {
    const int count = ++madeTorrents_;
    const QByteArray line = QStringLiteral("自动制作种子数：%1\n").arg(count).toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

int RunHeadless(const CommandLine& commandLine) {
    PrepareProgramFolder(commandLine.home);
    HeadlessRunner runner(commandLine,
                          {SingleInstance::DefaultSocketFolder(), AutostartFolder()});
    return runner.Run();
}
