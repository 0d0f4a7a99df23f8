#pragma once

#include <QString>

// Copies (copy true) or moves (copy false) everything in `source` into `destination`, creating it
// when missing; files there are overwritten and folders merged. A move renames, or copies and then
// deletes when the rename would cross file systems; after a complete move the emptied source
// folder is removed. Returns true when every entry was copied or moved. A destination inside the
// source is refused.
bool CopyFolderContents(const QString& source, const QString& destination, bool copy);

// Creates the folder and every missing parent. Failures (a part that exists, no permission) are
// ignored; always 1.
int CreateFolderPath(const QString& path);

// Copies one file, replacing `to` when it exists.
bool CopyFileOverwrite(const QString& from, const QString& to);

// Moves one file, failing when `to` exists; across file systems it is copied, then deleted.
bool MoveFileNoReplace(const QString& from, const QString& to);
