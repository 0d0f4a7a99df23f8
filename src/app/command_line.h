#pragma once

#include <QString>
#include <QStringList>

// tesspar [--home DIR] [--headless [--once]] [PATH ...], tesspar [--home DIR]
// --set-web-password, with --help and --version.
struct CommandLine {
    QString home;       // --home: the program folder, when given
    bool headless = false;
    bool once = false;  // headless only: seed PATH, wait for its work, exit
    bool setWebPassword = false;  // store the web console's password and exit
    QStringList words;  // the positional words
    bool help = false;
    bool version = false;
    QString error;      // set when the arguments cannot be used
    QString helpText;
};

// Parses the program's arguments (the program itself first). A bad option, --once without
// --headless and --once without a path fill `error`.
CommandLine ParseCommandLine(const QStringList& arguments);

// The path to seed: the positional words joined by single spaces with every double quote removed.
// Returns 1 when there is one. As on the command line this rule comes from, fewer than three
// characters are no argument (path empty, result 0). Long paths are taken whole. A relative path
// is made absolute here, because a running copy that takes it over has another current folder.
int GetCommandLinePath(const QStringList& words, QString& path);
