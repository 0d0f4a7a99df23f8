#pragma once

#include <QString>

// A setting of tesspar.ini (INI format, edited by hand) in the program folder, its text exactly as
// written; `fallback` when the key is missing. "Section/Key" names a key of a section. The file
// is read at each call, so an edit takes effect with the next use.
QString TessparIniValue(const QString& key, const QString& fallback = QString());
