/*
 * Turns the program's arguments into a CommandLine with QCommandLineParser, and its positional
 * words into one seed path. helpText is filled before parsing, so it is there even when parsing
 * fails; a failed parse returns with only error and helpText set. The checks on option
 * combinations then run in a fixed order, and only the first broken rule is reported in error.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

namespace {
// Appended after the parser's own help, so it describes files that no option names.
QString ProgramFolderHelp() {
    return QStringLiteral(
        "\nFiles in the program folder:\n"
        "  SetSeedDirInfo.mdb  the database (monitored folders, global settings, options,\n"
        "                      feature strings, publication log); made at the first start\n"
        "  tesspar.ini         settings: CodePage, SeedingClient, ConnectTimeout,\n"
        "                      StallTimeout, SitePort, AutoPublishIntervalSeconds,\n"
        "                      UpdateHost, ContactPage, SpecialForumDomain,\n"
        "                      MessengerQQ, MessengerMSN\n"
        "  needlog.ini         when present at start, the logs below are written\n"
        "  magnet.log          diagnostic log, emptied at every start\n"
        "  Post_error.log      errors of failed tracker uploads, kept\n"
        "  Language00.ini      window texts in another language (optional)\n"
        "  使用说明.txt        the usage notes opened by the help menu\n"
        "The program folder is the executable's folder (for an installed program\n"
        "$XDG_DATA_HOME/tesspar), unless --home or $TESSPAR_HOME names another.\n");
}

// A command line no more than three characters longer than the program's own path held no path.
constexpr int kShortestPath = 3;
}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tesspar publishes BitTorrent releases: it watches upload folders, builds "
                       "torrents and posts them to web sites."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Program folder (database, logs, tesspar.ini); "
                                                 "default: the executable's folder or $TESSPAR_HOME."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without a window; SIGINT or SIGTERM exits."));
    const QCommandLineOption once(QStringLiteral("once"),
                                  QStringLiteral("With --headless: seed PATH, wait until its torrent "
                                                 "and publications are done, then exit (status 0 "
                                                 "when a torrent was written)."));
    const QCommandLineOption webPassword(
        QStringLiteral("set-web-password"),
        QStringLiteral("Set the web console's password (asked twice on a terminal, else read once "
                       "from standard input) and exit."));
    parser.addOption(home);
    parser.addOption(headless);
    parser.addOption(once);
    parser.addOption(webPassword);
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("A file or folder to seed (several words are joined "
                                                "with spaces)."),
                                 QStringLiteral("[PATH ...]"));
    // Without an application object the parser cannot know the program's name.
    result.helpText = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                QStringLiteral("tesspar")) +
                      ProgramFolderHelp();

    // parse() only reports problems: unlike process(), it neither prints nor exits for --help,
    // --version or an error, so the caller decides what to show.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // --help-all is treated as plain --help.
    result.help = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    result.version = parser.isSet(version);
    // Empty when --home is not given.
    result.home = parser.value(home);
    result.headless = parser.isSet(headless);
    result.once = parser.isSet(once);
    result.setWebPassword = parser.isSet(webPassword);
    result.words = parser.positionalArguments();
    // The order matters: "--set-web-password --once" reports the password rule even though
    // --headless is also missing.
    if (result.setWebPassword && (result.once || !result.words.isEmpty()))
        result.error = QStringLiteral("--set-web-password takes no PATH and no --once");
    else if (result.once && !result.headless)
        result.error = QStringLiteral("--once works only with --headless");
    else if (result.once && result.words.isEmpty())
        result.error = QStringLiteral("--once needs a PATH to seed");
    return result;
}

int GetCommandLinePath(const QStringList& words, QString& path) {
    path = words.join(QLatin1Char(' '));
    // The quotes go after joining, so the words "My and Film" become My Film.
    path.remove(QLatin1Char('"'));
    // Checked after the quotes are removed: the words a and b give "a b", three characters, and
    // are accepted; ab, or "" alone, is rejected.
    if (path.size() < kShortestPath) {
        path.clear();
        return 0;
    }
    // Made absolute against the current folder at the moment of parsing.
    if (QDir::isRelativePath(path)) path = QDir::current().absoluteFilePath(path);
    return 1;
}
