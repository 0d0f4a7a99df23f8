/*
 * Tests how three extractors pull text out of a site's HTTP answer. Mode 1 converts bytes through
 * the code page set by SetCodePage, mode 2 decodes UTF-8, and any other mode gives an empty
 * string. Each table row gives the answer bytes, the mode and the expected text. The AnswerBuffer
 * cases show that the first zero byte or the buffer's capacity limits what the extractors see.
 */
#include "publish/answer_parsers.h"
#include "publish/http_exchange.h"
#include "support/code_page.h"

#include <gtest/gtest.h>

namespace {

// 中文 in GBK and in UTF-8.
const QByteArray kGbChinese("\xD6\xD0\xCE\xC4");
const QByteArray kUtf8Chinese("\xE4\xB8\xAD\xE6\x96\x87");
const QString kChinese = QStringLiteral("中文");

// One table row: a label printed on failure, the raw answer bytes, the mode and the text expected
// back.
struct Case {
    const char* what;
    QByteArray answer;
    int mode;
    QString expected;
};

// Every row runs through the same parse call, and the failure message names both the parser and
// the row's label, so a failing row can be found among many.
void RunCases(const char* parser, const std::vector<Case>& cases,
              const std::function<QString(QByteArrayView, int)>& parse) {
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.answer, c.mode), c.expected) << parser << ": " << c.what;
}

TEST(AnswerParsersTest, FindFormhash) {
    // Mode 1 converts through the process-wide code page, so it is set to GBK before the GB rows
    // decode their bytes.
    SetCodePage(QStringLiteral("GBK"));
    // The rows expect the query form to win over the field form and the UTF-8 mode to ignore the
    // marker's case. The value is cut at eight characters, not bytes: two Chinese characters (six
    // UTF-8 bytes) plus 123456 give eight characters.
    RunCases("FindFormhash",
             {
                 {"query form, GB", "a href=\"x.php?formhash=1a2b3c4d&y\"", 1, "1a2b3c4d"},
                 {"query form, UTF-8", "a href=\"x.php?formhash=1a2b3c4d&y\"", 2, "1a2b3c4d"},
                 {"field form", "<input name=\"formhash\" value=\"9f8e7d6c\" />", 2, "9f8e7d6c"},
                 {"both: the query form wins though it comes later, GB",
                  "name=\"formhash\" value=\"fieldval\" href=\"?formhash=queryval\"", 1, "queryval"},
                 {"both: the query form wins though it comes later, UTF-8",
                  "name=\"formhash\" value=\"fieldval\" href=\"?formhash=queryval\"", 2, "queryval"},
                 {"UTF-8 ignores the case of the query form", "FORMHASH=abcdefgh", 2, "abcdefgh"},
                 {"GB keeps the case", "FORMHASH=abcdefgh", 1, ""},
                 {"marker at the very end", "xx formhash=", 1, ""},
                 {"answer ends early", "formhash=abc", 2, "abc"},
                 {"GB bytes converted", "formhash=ab" + kGbChinese + "cd", 1, "ab" + kChinese + "cd"},
                 {"UTF-8 counts characters", "formhash=" + kUtf8Chinese + "123456789", 2,
                  kChinese + "123456"},
                 {"no marker", "<html>nothing</html>", 2, ""},
                 {"unknown mode", "formhash=1a2b3c4d", 0, ""},
                 {"other mode", "formhash=1a2b3c4d", 3, ""},
             },
             FindFormhash);
}

TEST(AnswerParsersTest, FindAttachId) {
    SetCodePage(QStringLiteral("GBK"));
    // The last marker wins and its case is ignored in both modes. A marker at offset 0 is never
    // found, a missing closing quote gives nothing, and the value stops at 32 characters, or 32
    // bytes in GB mode.
    RunCases("FindAttachId",
             {
                 {"the last of several", "insertAttachTag('11') x insertAttachTag('22') insertattachtag('33')", 2,
                  "33"},
                 {"the last of several, GB", "z insertAttachTag('11') INSERTATTACHTAG('44')", 1, "44"},
                 {"a marker at the first character is not seen", "insertAttachTag('9')", 2, ""},
                 {"a marker at the first character, GB", "insertAttachTag('9')", 1, ""},
                 {"second character is seen", " insertAttachTag('9')", 1, "9"},
                 {"no closing quote", "x insertAttachTag('123", 2, ""},
                 {"at most 32 characters", "x insertAttachTag('" + QByteArray(40, '7') + "')", 2,
                  QString(32, QLatin1Char('7'))},
                 {"at most 32 bytes, GB", "x insertAttachTag('" + QByteArray(40, '7') + "')", 1,
                  QString(32, QLatin1Char('7'))},
                 {"no marker", "attachlist", 1, ""},
                 {"marker at the very end", "x insertAttachTag('", 2, ""},
                 {"unknown mode", "x insertAttachTag('5')", 0, ""},
             },
             FindAttachId);
}

TEST(AnswerParsersTest, FindBetween) {
    SetCodePage(QStringLiteral("GBK"));
    // Binds the start and end markers so FindBetween fits the two-argument shape RunCases calls.
    const auto hash = [](QByteArrayView answer, int mode) {
        return FindBetween(answer, mode, QStringLiteral("<hash>"), QStringLiteral("</hash>"));
    };
    // Only the first start marker counts. The end marker ignores case only in UTF-8 mode, the
    // start marker never does, and the text stops at 1023 characters, or 1023 bytes in GB mode.
    RunCases("FindBetween",
             {
                 {"both markers", "<x><hash>abc</hash><userid>5</userid>", 1, "abc"},
                 {"both markers, UTF-8", "<x><hash>abc</hash>", 2, "abc"},
                 {"the first start marker", "<hash>one</hash><hash>two</hash>", 2, "one"},
                 {"end marker ignoring case in UTF-8", "<hash>abc</HASH>", 2, "abc"},
                 {"end marker exact case in GB", "<hash>abc</HASH>", 1, ""},
                 {"start marker exact case in UTF-8", "<HASH>abc</hash>", 2, ""},
                 {"end marker missing", "<hash>abc", 2, ""},
                 {"start marker missing", "abc</hash>", 1, ""},
                 {"start marker at the very end", "abc<hash>", 2, ""},
                 {"empty between", "<hash></hash>", 1, ""},
                 {"GB text converted", "<hash>" + kGbChinese + "</hash>", 1, kChinese},
                 {"UTF-8 text decoded", "<hash>" + kUtf8Chinese + "</hash>", 2, kChinese},
                 {"at most 1023 characters", "<hash>" + QByteArray(2000, 'q') + "</hash>", 2,
                  QString(1023, QLatin1Char('q'))},
                 {"at most 1023 bytes, GB", "<hash>" + QByteArray(2000, 'q') + "</hash>", 1,
                  QString(1023, QLatin1Char('q'))},
                 {"unknown mode", "<hash>abc</hash>", 0, ""},
             },
             hash);
}

// Here the end marker is a lone quote, which also ends the start marker url=", so the search has
// to begin after the start marker for /dl.php to come back.
TEST(AnswerParsersTest, TheEndMarkerIsLookedForAfterTheStartMarker) {
    // An end marker that also occurs inside the start marker must not end the span before it began.
    for (int mode : {1, 2})
        EXPECT_EQ(FindBetween("x url=\"/dl.php\"/>", mode, QStringLiteral("url=\""), QStringLiteral("\"")),
                  "/dl.php")
            << mode;
}

TEST(AnswerParsersTest, ParsersStopAtTheAnswersFirstZeroByte) {
    AnswerBuffer answer;
    // 23 bytes with a zero at index 3: Length counts all of them while Text ends at the zero,
    // hiding the marker behind it.
    answer.Assign(QByteArray("<p>\0<hash>hidden</hash>", 23));
    EXPECT_EQ(answer.Length(), 23);
    EXPECT_EQ(answer.Text(), "<p>");
    EXPECT_EQ(FindBetween(answer.Text(), 2, QStringLiteral("<hash>"), QStringLiteral("</hash>")), "");
}

TEST(AnswerParsersTest, BinaryAndOversizedAnswersAreSafe) {
    // 500 bytes more than the buffer holds, to show that Assign cuts the input to kCapacity.
    QByteArray binary(AnswerBuffer::kCapacity + 500, '\0');
    // (i*131+7)%255 lies in 0..254, so every byte is 1..255 and no zero byte ends the text before
    // the capacity.
    for (qsizetype i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) % 255 + 1);
    AnswerBuffer answer;
    answer.Assign(binary);
    EXPECT_EQ(answer.Length(), AnswerBuffer::kCapacity);
    // The parsers must come back empty on the whole capacity of noise in both modes.
    for (int mode : {1, 2}) {
        EXPECT_EQ(FindFormhash(answer.Text(), mode), "");
        EXPECT_EQ(FindAttachId(answer.Text(), mode), "");
        EXPECT_EQ(FindBetween(answer.Text(), mode, QStringLiteral("meta http-equiv=\"refresh\" content=\"1;url="),
                              QStringLiteral("\"/>")),
                  "");
    }
}

}  // namespace
