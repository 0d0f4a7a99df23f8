/*
 * Tests LeadingInt, which reads a signed decimal number from the start of a string, and
 * SetSystemErrorText, which fills a string from errno and returns it.
 */
#include "support/leading_int.h"
#include "support/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>

// Leading spaces are skipped and one sign is accepted. Reading stops at the first non-digit, and
// text with no digits gives 0. Values out of range clamp to INT_MAX or INT_MIN, and a full-width
// digit does not count as a digit.
TEST(LeadingIntTest, ReadsTheLeadingSignedNumberOrZero) {
    struct Case {
        QString text;
        int value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -7 seconds", -7},
        {"+3", 3},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"1.9", 1},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"２", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingInt(c.text), c.value) << c.text.toStdString();
}

// The given character is passed over wherever it appears, so "2026.12.15.01" reads as 2026121501
// and "-1.5" as -15, while a leading letter still gives 0.
TEST(LeadingIntTest, PassesOverTheSkippedCharacter) {
    struct Case {
        QString text;
        int value;
    };
    const Case cases[] = {
        {"2026.12.15.01", 2026121501},
        {" .1.2x3", 12},
        {"v1.2", 0},
        {"-1.5", -15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInt(c.text, QLatin1Char('.')), c.value) << c.text.toStdString();
}

// errno is set by hand before each call so the result depends only on that value.
TEST(SetSystemErrorTextTest, FillsTheTextOnlyWhenThereIsAnError) {
    QString text = QStringLiteral("unchanged");
    errno = 0;
    EXPECT_EQ(SetSystemErrorText(text), 0);
    EXPECT_EQ(text, QStringLiteral("unchanged"));

    errno = ENOENT;
    EXPECT_EQ(SetSystemErrorText(text), ENOENT);
    EXPECT_EQ(text, QString::fromLocal8Bit(std::strerror(ENOENT)));
}
