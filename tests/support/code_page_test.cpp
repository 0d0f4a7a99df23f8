/*
 * Tests the process-wide code page that ToCodePage and FromCodePage convert with. SetCodePage
 * switches it, and an unknown name falls back to GBK. LoadCodePageSetting takes the page from
 * tesspar.ini, or GBK when the file is absent. Every test here and elsewhere in the program shares
 * this one setting, so the fixture puts it back after each test and test order does not matter.
 */
#include "common/sandbox.h"
#include "support/code_page.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {
// Every test leaves the process on the default code page.
class CodePageTest : public ::testing::Test {
protected:
    // SetCodePage changes state that all later tests share, so a test that switches to Big5 would
    // otherwise leave later tests on Big5.
    void TearDown() override { SetCodePage(QStringLiteral("GBK")); }
};
}  // namespace

TEST_F(CodePageTest, GbkRoundTripOfChineseText) {
    const QString text = QStringLiteral("中文种子 abc");
    const QByteArray bytes = ToCodePage(text);
    // Only the first four bytes are compared, which covers the first two characters; the whole
    // text is checked by the round trip on the next line.
    EXPECT_EQ(bytes.left(4), QByteArray("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(FromCodePage(bytes), text);
}

TEST_F(CodePageTest, UnknownNameFallsBackToGbk) {
    // The unknown name is not kept: CodePageName reports the fallback.
    SetCodePage(QStringLiteral("no-such-code-page"));
    EXPECT_EQ(CodePageName(), QStringLiteral("GBK"));
    SetCodePage(QStringLiteral("Big5"));
    EXPECT_EQ(CodePageName(), QStringLiteral("Big5"));
    EXPECT_EQ(ToCodePage(QStringLiteral("中文")), QByteArray("\xA4\xA4\xA4\xE5"));
}

TEST_F(CodePageTest, SettingComesFromTessparIniInTheProgramFolder) {
    Sandbox sandbox;
    // The sandbox has no tesspar.ini yet, so this load must give the default.
    LoadCodePageSetting();
    EXPECT_EQ(CodePageName(), QStringLiteral("GBK"));  // no file: the default

    sandbox.Write(QStringLiteral("tesspar.ini"), "[General]\nCodePage=Big5\n");
    LoadCodePageSetting();
    EXPECT_EQ(CodePageName(), QStringLiteral("Big5"));
}

TEST_F(CodePageTest, CharacterCutOffAtTheEndBecomesAReplacementCharacter) {
    // A lead byte with nothing after it becomes one U+FFFD and is not dropped; empty input gives
    // an empty QString.
    EXPECT_EQ(FromCodePage(QByteArray("ab\xD6")), QStringLiteral("ab\uFFFD"));
    EXPECT_EQ(FromCodePage(QByteArray("\xD6")), QStringLiteral("\uFFFD"));
    EXPECT_EQ(FromCodePage(QByteArray()), QString());
}
