/*
 * Decides whether a file may be read by resolving links with canonicalFilePath and checking where
 * the result lies. A path that does not exist resolves to empty and is refused. Files directly in
 * the program folder, and anything below the key folder, are refused before any root is tried.
 * Otherwise the file is accepted only when it lies strictly below one of the roots gathered by
 * ReleaseRoots, each resolved on every call.
 */
#include "pipeline/introduction_file_policy.h"

#include "config/run_settings.h"
#include "data/database.h"
#include "support/program_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString Canonical(const QString& path) {
    if (path.isEmpty()) return QString();
    return QFileInfo(path).canonicalFilePath();
}

// The path is cleaned first so that a trailing slash does not make "/a/b/" its own parent; "/a/b/"
// gives "/a". The root has no parent and yields empty, which IsInside rejects.
QString ParentFolder(const QString& path) {
    QString cleaned = QDir::cleanPath(path);
    if (cleaned.isEmpty() || cleaned == QStringLiteral("/")) return QString();
    return QFileInfo(cleaned).absolutePath();
}

bool IsInside(const QString& file, const QString& folder) {
    if (folder.isEmpty()) return false;
    // The root folder would allow everything: it never counts as a release folder.
    if (folder == QStringLiteral("/")) return false;
    // The added slash keeps "/srv/rel" from matching "/srv/release/x", and a file equal to the
    // folder itself is not inside it.
    return file.startsWith(folder + QLatin1Char('/'));
}

QString KeyFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tesspar");
}

QStringList ReleaseRoots(const QString& D) {
    QStringList roots = {ParentFolder(D), g_btFileDir, g_promoFileDir};
    TextRowList rows;
    // Without an open database only the fixed roots and the parents of the g_introFiles entries
    // are used. From each row, the parent of column 0 and column 1 as it stands are added.
    if (IsDatabaseOpen()) rows = SelectRows(QStringLiteral("select * from [SeedDirInf]"));
    for (const TextRow& row : rows) {
        if (!row.isEmpty()) roots.append(ParentFolder(row.at(0)));
        if (row.size() > 1) roots.append(row.at(1));
    }
    for (int i = 0; i < g_introFiles.GetCount(); ++i) roots.append(ParentFolder(g_introFiles.ValueAt(i)));
    return roots;
}
}  // namespace

bool IntroductionFileAllowed(const QString& path, const QString& D) {
    const QString file = Canonical(path);
    if (file.isEmpty()) return false;
    // The program's own files (database, settings, logs) and the password key are never read.
    if (QFileInfo(file).absolutePath() == Canonical(ProgramFolder())) return false;
    const QString keyFolder = Canonical(KeyFolder());
    if (!keyFolder.isEmpty() && file.startsWith(keyFolder + QLatin1Char('/'))) return false;
    for (const QString& root : ReleaseRoots(D)) {
        if (IsInside(file, Canonical(root))) return true;
    }
    return false;
}
