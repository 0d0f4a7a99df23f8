/*
 * Reads the command line before any application object exists, answers errors, help and version on
 * the console, then picks a mode: the web password command or headless work under a plain core
 * application, otherwise the window program, which needs a display.
 */
#include "app/command_line.h"
#include "app/headless_runner.h"
#include "app/instance_lifecycle.h"
#include "web/set_web_password_command.h"
#include "app/window_program.h"
#include "app/version.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("tesspar"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSPAR_VERSION));

    // The mode decides which application object to make, so the arguments are read first.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.error.isEmpty()) {
        // A parse error prints the message and the help text to standard error and exits with
        // status 2, the same status as a missing display.
        std::fprintf(stderr, "tesspar: %s\n\n%s", qPrintable(commandLine.error),
                     qPrintable(commandLine.helpText));
        return 2;
    }
    if (commandLine.help) {
        std::fputs(qPrintable(commandLine.helpText), stdout);
        return 0;
    }
    if (commandLine.version) {
        std::printf("tesspar %s\n", TESSPAR_VERSION);
        return 0;
    }

    if (commandLine.setWebPassword) {
        QCoreApplication app(argc, argv);
        // The program folder under the home given on the command line is prepared before the
        // password command runs.
        PrepareProgramFolder(commandLine.home);
        return RunSetWebPassword();
    }
    if (commandLine.headless) {
        QCoreApplication app(argc, argv);
        return RunHeadless(commandLine);
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "tesspar: no display; start it with --headless to run without a "
                             "window\n");
        return 2;
    }
    return RunWindowProgram(argc, argv, commandLine);
}
