/*
 * Reads one tesspar.ini setting by loading the file from the program folder anew on each call.
 */
#include "support/tesspar_ini.h"

#include "support/ini_file.h"
#include "support/program_path.h"

QString TessparIniValue(const QString& key, const QString& fallback) {
    return IniFile::Load(ResolveProgramPath(QStringLiteral("tesspar.ini"))).Value(key).value_or(fallback);
}
