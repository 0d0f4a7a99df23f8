#pragma once

#include <QString>

// Creates the folder at `path` when nothing exists there: one level, and a failure is ignored
// (the operator meets the missing folder where it is used).
void CreateMissingFolder(const QString& path);
