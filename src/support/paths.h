#pragma once

#include <QString>

#include <initializer_list>
#include <string>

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

// The path without its trailing '/' characters; the root "/" stays the root.
QString TrimTrailingSeparators(QString path);

// Joins a folder and a name with one separator, adding it only when the folder lacks one; an empty
// folder gives the name alone.
QString JoinPath(const QString& folder, const QString& name);
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder with exactly one trailing '/' added when it has none (an empty folder gives "/").
QString WithTrailingSeparator(const QString& folder);

// The item's own name with every listed part removed (exact case), the folder untouched.
QString RemoveFromLastPart(const QString& path, std::initializer_list<const char*> parts);
