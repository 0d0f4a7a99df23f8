#include "app/headless_runner.h"

#include "config/default_global_settings.h"
#include "app/exit_signals.h"
#include "app/instance_lifecycle.h"
#include "config/run_settings.h"
#include "app/single_instance.h"
#include "app/startup_sequence.h"
#include "data/database.h"
#include "data/table_names.h"
#include "pipeline/make_torrent_from_path.h"
#include "pipeline/build_torrent_and_publish.h"
#include "pipeline/start_monitoring.h"
#include "pipeline/worker_waits.h"
#include "publish/auto_publish_pass.h"
#include "support/message_box.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
const QString kNotConfigured = QStringLiteral(
    "没有全局设置，无法开始监控：Globalset 表中没有记录。");
}  // namespace

HeadlessRunner::HeadlessRunner(const CommandLine& commandLine, const Folders& folders)
    : commandLine_(commandLine), folders_(folders), caller_(this), autoPublish_(AutoPublishPass) {}

HeadlessRunner::~HeadlessRunner() {
    if (waiter_.joinable()) waiter_.join();
    MainWindowBridge* self = this;
    g_mainWindow.compare_exchange_strong(self, nullptr);
}

int HeadlessRunner::Run() {
    QString path;
    GetCommandLinePath(commandLine_.words, path);
    // A --once run is a job of its own: it does its path's work itself, so that its exit status
    // can tell whether a torrent was written, and it leaves the hand-off to the resident copy.
    SingleInstance instance(folders_.socket, QCoreApplication::applicationFilePath(),
                            g_promoTag.Get());
    switch (BeginInstance(path, commandLine_.once ? nullptr : &instance)) {
    case InstanceStart::Run: break;
    case InstanceStart::HandedOff: return 0;
    case InstanceStart::HandOffFailed:
    case InstanceStart::DatabaseFailed: return 1;
    }

    ExitSignals exitSignals;
    connect(&exitSignals, &ExitSignals::ExitRequested, this, &HeadlessRunner::ExitCommand);

    g_appVersion = ProductVersion();
    NormaliseToggles();
    g_mainWindow = this;
    StartupHooks hooks;
    hooks.openGlobalSet = [] { WriteDefaultGlobalSettings(); };
    if (commandLine_.once)
        hooks.startMonitoring = [] {};  // a one-off job watches no folders
    else
        hooks.startMonitoring = StartMonitoring;
    switch (LoadRunSettings(hooks)) {
    case StartupOutcome::Monitoring: break;
    case StartupOutcome::EndProgram: return Finish(1);
    case StartupOutcome::NotConfigured:
        ShowMessage(kNotConfigured);
        return Finish(1);
    }

    if (!commandLine_.once) {
        if (!instance.Register())
            std::fprintf(stderr, "tesspar: another copy answers on %s\n",
                         qPrintable(instance.SocketPath()));
        connect(&instance, &SingleInstance::PathHandedOver, this, &MakeTorrentFromPath);
    }
    if (!path.isEmpty()) MakeTorrentFromPath(path);
    if (commandLine_.once) WaitForWorkersThenExit();

    QCoreApplication::exec();
    int status = 0;
    if (commandLine_.once) status = WrittenTorrentCount() > 0 ? 0 : 1;
    return Finish(status);
}

int HeadlessRunner::Finish(int status) {
    caller_.SetLoopEnded();
    EndInstance(folders_.autostart);
    autoPublish_.WaitForPasses();
    WaitProcessingEvents([this] { return waiterDone_.load(); });
    if (waiter_.joinable()) waiter_.join();
    return status;
}

void HeadlessRunner::WaitForWorkersThenExit() {
    waiterDone_ = false;
    waiter_ = std::thread([this] {
        WaitForWorkers();
        QMetaObject::invokeMethod(this, &HeadlessRunner::ExitCommand, Qt::QueuedConnection);
        waiterDone_ = true;
    });
}

void HeadlessRunner::ExitCommand() {
    StopMonitoring();
    // A worker still waiting for its upload to complete gives it up, so --once cannot hang here.
    StopWorkers();
    QCoreApplication::exit(0);
}

void HeadlessRunner::StartTimers() {
    caller_.Call([this] { autoPublish_.Start(AutoPublishTimer::ConfiguredIntervalMs()); });
}

void HeadlessRunner::TorrentMade() {
    caller_.Call([] {
        const int count = ++g_madeTorrentCount;
        std::printf("%s\n", qPrintable(QStringLiteral("自动制作种子数：%1").arg(count)));
        std::fflush(stdout);
    });
}

int HeadlessRunner::UpdatePostLog(const FieldPairList& values, const FieldPairList& keys) {
    int result = 0;
    caller_.Call([&] { result = SaveRecord(values, kPostLogTable, &keys, 0); });
    return result;
}

int RunHeadless(const CommandLine& commandLine) {
    PrepareProgramFolder(commandLine.home);
    HeadlessRunner runner(commandLine,
                          {SingleInstance::DefaultSocketFolder(), AutostartFolder()});
    return runner.Run();
}
