#pragma once

#include <QString>

#include <initializer_list>

// Text rules the pipeline applies to paths and release names. Paths use '/' as separator.

// Case-insensitive substring test, as names are compared on the upload side.
bool ContainsNoCase(const QString& text, const QString& part);

// The path up to the last "." of its last component; the whole path when that component has none,
// so that a dot in a parent folder (".local", "bt.files") never cuts the path short.
QString CutAtLastDot(const QString& path);

// The part after the last '/', or the whole text when it has none.
QString LastPathPart(const QString& path);

// The part before the last '/', or the empty text when it has none.
QString FolderOf(const QString& path);

// The path without its trailing '/' characters.
QString TrimTrailingSeparators(QString path);

// The folder, a '/' unless it already ends with one, then the name (also for an empty folder, so
// an item at the root of the file system keeps its leading '/').
QString CompletePath(const QString& folder, const QString& name);

// The item's own name with every listed part removed (exact case), the folder untouched.
QString RemoveFromLastPart(const QString& path, std::initializer_list<const char*> parts);
