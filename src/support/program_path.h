#pragma once

#include <QString>

// The program folder: the executable's folder, unless --home or TESSPAR_HOME names another.
// Set once at start-up, before any thread starts; read from any thread.
void SetProgramFolder(const QString& folder);
QString ProgramFolder();

// The folder of the running executable, read from the kernel; empty when it cannot be read.
QString ExecutableFolder();

// An absolute name is returned unchanged; any other name is joined to the program folder.
QString ResolveProgramPath(const QString& name);
