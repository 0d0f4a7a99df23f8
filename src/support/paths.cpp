#include "support/paths.h"

bool ContainsNoCase(const QString& text, const QString& part) {
    return !part.isEmpty() && text.contains(part, Qt::CaseInsensitive);
}

QString CutAtLastDot(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return path;
    return path.left(dot);
}

QString LastPathPart(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString TrimTrailingSeparators(QString path) {
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QString CompletePath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString RemoveFromLastPart(const QString& path, std::initializer_list<const char*> parts) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString leaf = path.mid(slash + 1);
    for (const char* part : parts) leaf.remove(QLatin1String(part));
    return path.left(slash + 1) + leaf;
}
