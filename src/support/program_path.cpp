#include "support/program_path.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace {
std::mutex folderLock;
QString folder;  // guarded by folderLock
}  // namespace

void SetProgramFolder(const QString& dir) {
    std::lock_guard lock(folderLock);
    folder = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString ProgramFolder() {
    {
        std::lock_guard lock(folderLock);
        if (!folder.isEmpty()) return folder;
    }
    const QString fromEnv = qEnvironmentVariable("TESSPAR_HOME");
    if (!fromEnv.isEmpty()) return QDir::cleanPath(QDir(fromEnv).absolutePath());
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString JoinPath(const QString& dir, const QString& name) {
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/'))) return dir + name;
    return dir + QLatin1Char('/') + name;
}

QString ResolveProgramPath(const QString& name) {
    if (QDir::isAbsolutePath(name)) return name;
    return JoinPath(ProgramFolder(), name);
}
