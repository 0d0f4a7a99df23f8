/*
 * Reads one key from tesspar.ini beside the program, reopening the file on every call, so edits
 * apply at once.
 */
#include "config/tesspar_ini.h"

#include "support/program_path.h"

#include <QSettings>

QString TessparIniValue(const QString& key, const QString& fallback) {
    const QSettings settings(ResolveProgramPath(QStringLiteral("tesspar.ini")),
                             QSettings::IniFormat);
    return settings.value(key, fallback).toString();
}
