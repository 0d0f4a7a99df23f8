/*
 * String helpers for '/'-separated paths: splitting off the last component, its folder or its
 * extension, and joining with exactly one separator.
 */
#include "support/paths.h"

bool ContainsNoCase(const QString& text, const QString& part) {
    // An empty part counts as not contained, though QString::contains reports true for it.
    return !part.isEmpty() && text.contains(part, Qt::CaseInsensitive);
}

QString CutAtLastDot(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last '/' lies in a folder name, so "a.b/c" is returned whole while
    // "a/c.txt" gives "a/c".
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
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

QString WithTrailingSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString RemoveFromLastPart(const QString& path, std::initializer_list<const char*> parts) {
    // Without a '/', slash is -1, so the leaf is the whole path and left(0) adds nothing.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString leaf = path.mid(slash + 1);
    for (const char* part : parts) leaf.remove(QLatin1String(part));
    return path.left(slash + 1) + leaf;
}
