#include "app/startup_sequence.h"

#include "app/version.h"
#include "config/run_config_loader.h"
#include "pipeline/folder_watcher.h"
#include "support/log_writer.h"
#include "support/message_box.h"

#include <QFileInfo>

namespace {
const QString kRestartMessage =
    QStringLiteral("软件需要重新启动，以使修改的设置生效，请确保配置了种子存放目录等信息！");
const QString kNoTriggerTypes = QStringLiteral(
    "没有设置触发做种的文件类型：监控的文件夹中不会有文件触发做种，请在全局设置中填写（如 .rar|.mkv）。");
}  // namespace

QString ProductVersion() { return QStringLiteral(TESSPAR_VERSION); }

StartupOutcome LoadRunSettings(CurrentConfig& current, const StartupHooks& hooks) {
    OpenLogFiles();
    RunConfig config;
    LoadFeatureStrings(config);
    if (!LoadGlobalSettings(config)) {
        hooks.openGlobalSet();
        LoadGlobalSettings(config);
    }
    LoadMonitoredFolders(config);
    const bool configured = config.hasGlobalSettings;
    const bool torrentDirExists = configured && QFileInfo::exists(config.torrentDir);
    current.Replace(std::make_shared<const RunConfig>(std::move(config)));
    if (!configured) return StartupOutcome::NotConfigured;
    if (torrentDirExists) {
        hooks.startMonitoring();
        if (!AnyTriggerType(current.Get()->triggerTypes)) ShowMessage(kNoTriggerTypes);
        return StartupOutcome::Monitoring;
    }
    hooks.openGlobalSet();
    ShowMessage(kRestartMessage);
    return StartupOutcome::EndProgram;
}
