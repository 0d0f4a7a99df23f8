#include "app/window_program.h"

#include "support/paths.h"
#include "support/program_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <dlfcn.h>

namespace {

// Where the module is looked for, in order: beside the executable (a build folder), then the
// installed module folder relative to it.
QStringList WindowModuleCandidates(const QString& executableFolder) {
    const QString name = QString::fromLatin1(kWindowModuleName);
    QStringList candidates{JoinPath(executableFolder, name)};
#ifdef TESSPAR_WINDOW_MODULE_DIR
    // The installed layout: bin/tesspar and <libdir>/tesspar/tesspar-window.so.
    candidates << QDir::cleanPath(JoinPath(JoinPath(executableFolder,
                                                    QStringLiteral(TESSPAR_WINDOW_MODULE_DIR)),
                                           name));
#endif
    return candidates;
}

}  // namespace

int RunWindowProgram(int& argc, char** argv, const CommandLine& commandLine) {
    // Only the module that belongs to this executable is loaded: a path, never a bare name that
    // the loader would look up in its search path.
    const QString folder = ExecutableFolder();
    QString module;
    if (!folder.isEmpty()) {
        for (const QString& candidate : WindowModuleCandidates(folder)) {
            if (QFileInfo(candidate).isFile()) {
                module = candidate;
                break;
            }
        }
    }
    if (module.isEmpty()) {
        std::fprintf(stderr, "tesspar: the window module %s is not installed beside the program; "
                             "start it with --headless to run without a window\n",
                     kWindowModuleName);
        return 2;
    }
    // The module stays loaded until the process ends: Qt keeps pointers into it (meta-objects,
    // resources) that outlive the window program's return.
    void* handle = ::dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "tesspar: the window module cannot be loaded: %s\n", ::dlerror());
        return 2;
    }
    const auto entry = reinterpret_cast<WindowMain>(::dlsym(handle, kWindowMainSymbol));
    if (!entry) {
        std::fprintf(stderr, "tesspar: %s has no entry point %s\n", qPrintable(module),
                     kWindowMainSymbol);
        return 2;
    }
    return entry(argc, argv, commandLine);
}

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
