/*
 * Tests GetCommandLinePath, which joins the words after the program name into one absolute path,
 * and ParseCommandLine, which reads the options and refuses bad combinations. Each table row is
 * checked on its own, and a row expected to fail is checked only for a non-empty error.
 */
#include "app/command_line.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(GetCommandLinePath, JoinsWordsDropsQuotesAndKeepsTheShortRule) {
    struct Case {
        const char* what;
        QStringList words;
        int result;
        QString path;
    };
    const QString longName = QStringLiteral("/srv/") + QString(300, QLatin1Char('x')) +
                             QStringLiteral(".mkv");
    // Quotes are removed before the three-character minimum applies: four quotes leave nothing and
    // give 0, while "/ab" is just long enough. The 309-character name shows there is no 255 limit.
    const Case cases[] = {
        {"no words", {}, 0, {}},
        {"one word", {"/srv/film.mkv"}, 1, "/srv/film.mkv"},
        {"words joined by one space", {"/srv/x", "y", "film.mkv"}, 1, "/srv/x y film.mkv"},
        {"quotes anywhere removed", {"\"/srv/a\"b\".mkv\""}, 1, "/srv/ab.mkv"},
        {"two characters are no path", {"/a"}, 0, {}},
        {"only quotes are no path", {"\"\"\"\""}, 0, {}},
        {"three characters are a path", {"/ab"}, 1, "/ab"},
        {"longer than 255 taken whole", {longName}, 1, longName},
    };
    for (const Case& c : cases) {
        // Starting from "stale" shows that each call overwrites the path, with an empty one when
        // the result is 0.
        QString path = QStringLiteral("stale");
        EXPECT_EQ(GetCommandLinePath(c.words, path), c.result) << c.what;
        EXPECT_EQ(path, c.path) << c.what;
    }
}

TEST(GetCommandLinePath, RelativePathIsTakenFromTheCurrentFolder) {
    QString path;
    ASSERT_EQ(GetCommandLinePath({QStringLiteral("film one.mkv")}, path), 1);
    // A relative word is resolved against the current folder, with its space kept.
    EXPECT_EQ(path, QDir::current().absoluteFilePath(QStringLiteral("film one.mkv")));
}

TEST(ParseCommandLine, ReadsOptionsAndRefusesBadCombinations) {
    struct Case {
        const char* what;
        QStringList arguments;
        bool ok;
        bool headless;
        bool once;
        QString home;
        QStringList words;
    };
    // --once is accepted only with --headless and a path; on the failing rows the flag columns are
    // not checked.
    const Case cases[] = {
        {"window with a path", {"tesspar", "/srv/a b"}, true, false, false, {}, {"/srv/a b"}},
        {"headless with home", {"tesspar", "--home", "/h", "--headless"}, true, true, false, "/h", {}},
        {"once with a path", {"tesspar", "--headless", "--once", "/srv/x.mkv"}, true, true, true, {},
         {"/srv/x.mkv"}},
        {"once without headless", {"tesspar", "--once", "/srv/x.mkv"}, false, false, true, {}, {}},
        {"once without a path", {"tesspar", "--headless", "--once"}, false, true, true, {}, {}},
        {"unknown option", {"tesspar", "--bogus"}, false, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.error.isEmpty(), c.ok) << c.what << ": " << line.error.toStdString();
        if (!c.ok) continue;
        EXPECT_EQ(line.headless, c.headless) << c.what;
        EXPECT_EQ(line.once, c.once) << c.what;
        EXPECT_EQ(line.home, c.home) << c.what;
        EXPECT_EQ(line.words, c.words) << c.what;
    }
}

}  // namespace
