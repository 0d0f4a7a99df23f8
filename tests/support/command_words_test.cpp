/*
 * Table-driven check of SplitCommandWords, which splits the Arguments setting into words. Runs of
 * blanks, tabs and line breaks separate words. Double quotes group blanks into a word and are
 * removed, so quoted and unquoted parts that touch join into one word. An empty pair of quotes
 * still yields an empty word. Backslashes are ordinary characters, and a quote left open runs to
 * the end of the text.
 */
#include "support/command_words.h"

#include <gtest/gtest.h>

TEST(SplitCommandWordsTest, SplitsLikeACommandLineWithoutEscapes) {
    // Each case names itself so that a failure reports which input broke.
    struct Case {
        const char* name;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"the default arguments", "/directory \"%1\" \"%2\"", {"/directory", "%1", "%2"}},
        {"runs of blanks, tabs and line breaks", "  a \t b\r\n c  ", {"a", "b", "c"}},
        {"an empty text", "", {}},
        {"only blanks", " \t ", {}},
        {"an empty quoted word", "\"\"", {""}},
        {"an empty word between others", "a \"\" b", {"a", "", "b"}},
        {"quotes in the middle join", "a\"b c\"d", {"ab cd"}},
        {"adjacent quoted parts join", "\"a\"\"b\"", {"ab"}},
        {"a quoted path with spaces",
         "\"C:\\Program Files\\x\\y.exe\" /a",
         {"C:\\Program Files\\x\\y.exe", "/a"}},
        {"backslashes stay unquoted",
         "C:\\dir\\file.exe \\\\server\\share",
         {"C:\\dir\\file.exe", "\\\\server\\share"}},
        {"a backslash does not escape a quote", "\"C:\\dir\\\" next", {"C:\\dir\\", "next"}},
        {"an unterminated quote runs to the end", "a \"b  c", {"a", "b  c"}},
        {"a lone quote at the end is an empty word", "a \"", {"a", ""}},
        {"a quoted Unix path",
         "--save \"/srv/seed/My Film (2010)\"",
         {"--save", "/srv/seed/My Film (2010)"}},
        {"a no-break space is part of a word", "a\u00A0b c", {"a\u00A0b", "c"}},
        {"UTF-8 words", "\"种子 文件\" x", {"种子 文件", "x"}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitCommandWords(c.text), c.expected);
    }
}
