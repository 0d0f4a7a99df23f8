#include "support/program_path.h"

#include "support/paths.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {
std::mutex folderLock;
QString folder;     // guarded by folderLock; set by --home
QString exeFolder;  // guarded by folderLock; found once

QString FindExecutableFolder() {
    const QString exe = ExecutableFolder();
    return exe.isEmpty() ? QDir::currentPath() : exe;
}

// An installed program cannot keep its database beside itself in the system's bin folder, so it
// keeps its files in the user's data folder ($XDG_DATA_HOME/tesspar) instead.
QString UserDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dir = QDir::cleanPath(base + QStringLiteral("/tesspar"));
    QDir().mkpath(dir);
    return dir;
}

QString DefaultProgramFolder() {
    const QString exeDir = FindExecutableFolder();
#ifdef TESSPAR_INSTALL_BINDIR
    if (QDir::cleanPath(exeDir) == QDir::cleanPath(QStringLiteral(TESSPAR_INSTALL_BINDIR)))
        return UserDataFolder();
#endif
    return exeDir;
}
}  // namespace

// Read from the kernel rather than from QCoreApplication, whose cached application path is not
// safe to fill from several threads at once.
QString ExecutableFolder() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

void SetProgramFolder(const QString& dir) {
    const QString cleaned = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
    std::lock_guard lock(folderLock);
    folder = cleaned;
}

QString ProgramFolder() {
    {
        std::lock_guard lock(folderLock);
        if (!folder.isEmpty()) return folder;
    }
    const QString fromEnv = qEnvironmentVariable("TESSPAR_HOME");
    if (!fromEnv.isEmpty()) return QDir::cleanPath(QDir(fromEnv).absolutePath());
    std::lock_guard lock(folderLock);
    if (exeFolder.isEmpty()) exeFolder = DefaultProgramFolder();
    return exeFolder;
}

QString ResolveProgramPath(const QString& name) {
    if (QDir::isAbsolutePath(name)) return name;
    return JoinPath(ProgramFolder(), name);
}
