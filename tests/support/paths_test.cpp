/*
 * Table-driven tests of helpers for "/"-separated paths: joining a folder and a name, trimming or
 * adding a trailing separator, and taking the last part, the folder or the text before an
 * extension. JoinPath is checked for both QString and std::string with the same rows.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

namespace {

// An empty folder gives the name alone, and an empty name still gets the separator, so "/a" with
// "" gives "/a/".
TEST(PathsTest, JoinAddsOneSeparatorOnlyWhenMissing) {
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } rows[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/", "b", "/b"},
        {"", "b", "b"},
        {"a", "b/c", "a/b/c"},
        {"/a", "", "/a/"},
    };
    for (const auto& row : rows) {
        // Labels any failure with the row's inputs, since one assertion line serves every row.
        SCOPED_TRACE(std::string(row.folder) + " + " + row.name);
        EXPECT_EQ(JoinPath(QString::fromUtf8(row.folder), QString::fromUtf8(row.name)),
                  QString::fromUtf8(row.joined));
        EXPECT_EQ(JoinPath(std::string(row.folder), std::string(row.name)), std::string(row.joined));
    }
}

// Trimming stops at the root, so "/" and "//" both give "/". WithTrailingSeparator leaves a path
// that already ends in separators as it is and turns the empty string into "/".
TEST(PathsTest, TrailingSeparatorsGoButTheRootStays) {
    const struct {
        const char* path;
        const char* trimmed;
        const char* withSeparator;
    } rows[] = {
        {"/srv/ftp///", "/srv/ftp", "/srv/ftp///"},
        {"/srv/ftp", "/srv/ftp", "/srv/ftp/"},
        {"/", "/", "/"},
        {"//", "/", "//"},
        {"", "", "/"},
        {"rel/", "rel", "rel/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(TrimTrailingSeparators(QString::fromUtf8(row.path)), QString::fromUtf8(row.trimmed));
        EXPECT_EQ(WithTrailingSeparator(QString::fromUtf8(row.path)),
                  QString::fromUtf8(row.withSeparator));
    }
}

TEST(PathsTest, NamePartsOfAPath) {
    EXPECT_EQ(LastPathPart(QStringLiteral("/srv/ftp/Film.rar")), QStringLiteral("Film.rar"));
    EXPECT_EQ(LastPathPart(QStringLiteral("Film.rar")), QStringLiteral("Film.rar"));
    // A bare name with no separator has an empty folder.
    EXPECT_EQ(FolderOf(QStringLiteral("/srv/ftp/Film.rar")), QStringLiteral("/srv/ftp"));
    EXPECT_EQ(FolderOf(QStringLiteral("Film.rar")), QString());
    // A dot in a parent folder never cuts the path short.
    EXPECT_EQ(CutAtLastDot(QStringLiteral("/home/.local/bt.files/Film")),
              QStringLiteral("/home/.local/bt.files/Film"));
    // Only the last dot counts, so "Film.part1.rar" keeps ".part1".
    EXPECT_EQ(CutAtLastDot(QStringLiteral("/srv/Film.part1.rar")), QStringLiteral("/srv/Film.part1"));
    // The suffix is removed from the last part only; the same text in a folder name stays.
    EXPECT_EQ(RemoveFromLastPart(QStringLiteral("/x.part1/Film.part1"), {".part1"}),
              QStringLiteral("/x.part1/Film"));
}

}  // namespace
