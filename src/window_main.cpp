// The entry point of the window module (tesspar-window.so), which the tesspar executable loads
// when it starts with a window. Everything below the window (start-up, engine, database) is the
// executable's own code, which it exports to the module.
#include "app/window_program.h"
#include "gui/tesspar_application.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int TessparWindowMain(
    int& argc, char** argv, const CommandLine& commandLine) {
    TessparApplication app(argc, argv, commandLine);
    return app.Run();
}

// The executable calls it through this type; a change to one without the other does not build.
static_assert(std::is_same_v<decltype(&TessparWindowMain), WindowMain>);
