#pragma once

#include <QString>

// A setting of tesspar.ini (INI format) in the program folder; `fallback` when the key is missing.
QString TessparIniValue(const QString& key, const QString& fallback = QString());
