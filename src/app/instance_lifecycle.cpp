/*
 * Holds the start and end steps that both front ends share. BeginInstance first offers the path to
 * a running copy, then opens the database and loads the options. EndInstance later saves those
 * options and updates the autostart entry.
 */
#include "app/instance_lifecycle.h"

#include "config/options_store.h"
#include "app/single_instance.h"
#include "data/database.h"
#include "data/table_names.h"
#include "support/code_page.h"
#include "support/message_box.h"
#include "support/program_path.h"

#include <QDir>

#include <cstdio>

namespace {
const QString kDatabaseFailed =
    QStringLiteral("数据库连接失败，确认对应数据库是否在当前路径下!");
}  // namespace

void PrepareProgramFolder(const QString& home) {
    if (!home.isEmpty()) SetProgramFolder(home);
    QDir().mkpath(ProgramFolder());
}

InstanceStart BeginInstance(const QString& path, SingleInstance* instance, Options& options) {
    if (instance) {
        const int handed = instance->HandOff(path);
        // A result of 0 means no copy took the path, so this one runs; 1 means the path was taken;
        // any other value counts as a failed hand-off.
        if (handed != 0) {
            if (handed == 1) return InstanceStart::HandedOff;
            std::fprintf(stderr, "tesspar: the running copy did not answer\n");
            return InstanceStart::HandOffFailed;
        }
    }
    LoadCodePageSetting();
    if (!OpenDatabase(ResolveProgramPath(kDatabaseFileName))) {
        ShowMessage(kDatabaseFailed);
        return InstanceStart::DatabaseFailed;
    }
    LoadOptions(options);
    // Toggles are normalised straight after loading, so callers only ever see normalised options.
    options.NormaliseToggles();
    return InstanceStart::Run;
}

void EndInstance(const Options& options, const QString& autostartFolder) {
    SaveOptions(options);
    UpdateAutostartEntry(options.autoStart, autostartFolder);
}
