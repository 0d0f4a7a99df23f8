#pragma once

#include <QString>

// The program folder: the executable's folder, unless --home or TESSPAR_HOME names another.
// Set once at start-up, before any thread starts; read from any thread.
void SetProgramFolder(const QString& folder);
QString ProgramFolder();

// An absolute name is returned unchanged; any other name is joined to the program folder.
QString ResolveProgramPath(const QString& name);
