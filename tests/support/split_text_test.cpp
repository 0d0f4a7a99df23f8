/*
 * Tests SplitText, which splits text at any of a set of delimiter characters, and SplitAtLast,
 * which splits at the last occurrence of a separator string.
 */
#include "support/split_text.h"

#include <gtest/gtest.h>

// Empty pieces are dropped, but text with no non-empty piece gives one empty string. The list
// passed in is cleared before it is filled.
TEST(SplitTextTest, KeepsEveryRunWithoutDelimitersAndDropsEmptyPieces) {
    struct Case {
        QString text;
        QString delimiters;
        QStringList expected;
    };
    const Case cases[] = {
        {"a|b|c", "|", {"a", "b", "c"}},
        {"||a||b|", "|", {"a", "b"}},
        {"host:6881 x", ": ", {"host", "6881", "x"}},
        {"no delimiter", "|", {"no delimiter"}},
        {"", "|", {""}},
        {"|||", "|", {""}},
        {"种子|文件", "|", {"种子", "文件"}},
    };
    for (const Case& c : cases) {
        QStringList list = {"left over"};
        SplitText(c.text, c.delimiters, list);
        EXPECT_EQ(list, c.expected) << c.text.toStdString();
    }
}

// Returns 1 only when the separator is found and something follows it. Without a separator both
// parts get the whole text. With "(" the closing ")" is left out of the right part, so "Film
// (2010)" gives "Film " and "2010".
TEST(SplitAtLastTest, SplitsAtTheLastSeparator) {
    struct Case {
        QString text;
        QString separator;
        int result;
        QString left;
        QString right;
    };
    const Case cases[] = {
        {"router.example.org:6881", ":", 1, "router.example.org", "6881"},
        {"[::1]:6881", ":", 1, "[::1]", "6881"},
        {"no separator", ":", 0, "no separator", "no separator"},
        {"ends with:", ":", 0, "ends with", ""},
        {"Film (2010)", "(", 1, "Film ", "2010"},
        {"a(b(c)", "(", 1, "a(b", "c"},
        {"trailing(", "(", 0, "trailing", ""},
        {"a->b->c", "->", 1, "a->b", "c"},
    };
    for (const Case& c : cases) {
        // Both outputs start with other text to show that every case overwrites both.
        QString left = "x", right = "y";
        EXPECT_EQ(SplitAtLast(c.text, c.separator, left, right), c.result) << c.text.toStdString();
        EXPECT_EQ(left, c.left) << c.text.toStdString();
        EXPECT_EQ(right, c.right) << c.text.toStdString();
    }
}
