#include "pipeline/introduction_file_policy.h"

#include "support/program_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString Canonical(const QString& path) {
    if (path.isEmpty()) return QString();
    return QFileInfo(path).canonicalFilePath();
}

QString ParentFolder(const QString& path) {
    QString cleaned = QDir::cleanPath(path);
    if (cleaned.isEmpty() || cleaned == QStringLiteral("/")) return QString();
    return QFileInfo(cleaned).absolutePath();
}

bool IsInside(const QString& file, const QString& folder) {
    if (folder.isEmpty()) return false;
    // The root folder would allow everything: it never counts as a release folder.
    if (folder == QStringLiteral("/")) return false;
    return file.startsWith(folder + QLatin1Char('/'));
}

QString KeyFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tesspar");
}

QStringList ReleaseRoots(const RunConfig& config, const QString& D) {
    QStringList roots = {ParentFolder(D), config.copyToDir, config.promoDir};
    for (const MonitoredFolder& folder : config.folders) {
        roots.append(ParentFolder(folder.folder));
        roots.append(folder.copyToPath);
    }
    for (int i = 0; i < config.featureIni.GetCount(); ++i)
        roots.append(ParentFolder(config.featureIni.ValueAt(i)));
    return roots;
}
}  // namespace

bool IntroductionFileAllowed(const RunConfig& config, const QString& path, const QString& D) {
    const QString file = Canonical(path);
    if (file.isEmpty()) return false;
    // The program's own files (database, settings, logs) and the password key are never read.
    if (QFileInfo(file).absolutePath() == Canonical(ProgramFolder())) return false;
    const QString keyFolder = Canonical(KeyFolder());
    if (!keyFolder.isEmpty() && file.startsWith(keyFolder + QLatin1Char('/'))) return false;
    for (const QString& root : ReleaseRoots(config, D)) {
        if (IsInside(file, Canonical(root))) return true;
    }
    return false;
}
