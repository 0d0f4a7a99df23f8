/*
 * Builds and maintains the desktop autostart entry. AutostartCommand quotes the executable path,
 * adding a quoted --home argument when needed, for the Exec= line. WriteAutostartEntry writes the
 * whole entry through QSaveFile, and RemoveAutostartEntry deletes it. UpdateAutostartEntry picks
 * one of them by the option and ignores its result.
 */
#include "app/autostart.h"

#include "support/program_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kEntryName = QStringLiteral("AutoMakeTorrent.desktop");

// Quoting of one Exec= argument: inside double quotes, backslash escapes ", `, $ and itself;
// then the string escape of the key file doubles every backslash again, and % is doubled for
// the field-code rule.
QString QuoteExecArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool SameFolder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so links are resolved only when
    // both folders exist; otherwise the cleaned absolute paths are compared.
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}
}  // namespace

QString AutostartFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated like an unset one.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString AutostartCommand(const QString& programPath, const QString& programFolder) {
    QString command = QuoteExecArgument(programPath);
    if (!SameFolder(QFileInfo(programPath).absolutePath(), programFolder))
        command += QStringLiteral(" --home ") + QuoteExecArgument(programFolder);
    return command;
}

int WriteAutostartEntry(const QString& folder, const QString& programPath,
                        const QString& programFolder) {
    if (!QDir().mkpath(folder)) return 0;
    QSaveFile file(QDir(folder).filePath(kEntryName));
    if (!file.open(QIODevice::WriteOnly)) return 0;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=AutoMakeTorrent\n"
                                         "Comment=Tesspar\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(AutostartCommand(programPath, programFolder));
    file.write(entry.toUtf8());
    // commit replaces the old entry only when every write succeeded; on failure the previous file
    // stays as it was.
    return file.commit() ? 1 : 0;
}

int RemoveAutostartEntry(const QString& folder) {
    const QString path = QDir(folder).filePath(kEntryName);
    // A missing entry already counts as removed.
    if (!QFileInfo::exists(path)) return 1;
    return QFile::remove(path) ? 1 : 0;
}

void UpdateAutostartEntry(int autoStart, const QString& folder) {
    if (autoStart)
        WriteAutostartEntry(folder, QCoreApplication::applicationFilePath(), ProgramFolder());
    else
        RemoveAutostartEntry(folder);
}
