/*
 * Parses the leading signed decimal integer of a text, passing over white space and an optional
 * ignorable character, and clamps the result to the range of int.
 */
#include "support/leading_int.h"

#include <limits>

int LeadingInt(QStringView text, QChar skipped) {
    const bool skipping = !skipped.isNull();
    qsizetype i = 0;
    while (i < text.size() && (text.at(i).isSpace() || (skipping && text.at(i) == skipped))) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (skipping && text.at(i) == skipped) continue;
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
        // Capping at 2^32 keeps the long long from overflowing on long digit runs while staying
        // beyond int's range; e.g. "99999999999" caps and returns INT_MAX, "-99999999999" returns
        // INT_MIN.
        if (value > (1LL << 32)) value = 1LL << 32;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
