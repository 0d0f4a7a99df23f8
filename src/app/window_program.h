#pragma once

#include "app/command_line.h"

// The window program lives in a module of its own (tesspar-window.so), loaded only when a window
// is wanted: the headless program and --once then start without mapping Qt Widgets, Qt Gui and
// their graphics libraries, which took a fifth of a short run's time.

// The entry point the module exports; it makes the application object and runs the main window
// until the exit command, then returns the exit status.
using WindowMain = int (*)(int& argc, char** argv, const CommandLine& commandLine);
inline constexpr char kWindowMainSymbol[] = "TessparWindowMain";
inline constexpr char kWindowModuleName[] = "tesspar-window.so";

// Loads the module and runs the window program; 2 with a line on standard error when the module
// cannot be found or loaded.
int RunWindowProgram(int& argc, char** argv, const CommandLine& commandLine);

// Whether a window can be shown (a display, or a Qt platform chosen explicitly).
bool HasDisplay();
