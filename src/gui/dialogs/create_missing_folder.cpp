/*
 * Creates one missing folder level; skips empty paths and existing entries.
 */
#include "gui/dialogs/create_missing_folder.h"

#include <QDir>
#include <QFileInfo>

void CreateMissingFolder(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path)) return;
    QDir().mkdir(path);
}
