/*
 * Orders list cell texts: two integers compare by value. Otherwise the texts compare at their
 * first differing position, where two digits start runs compared by value and anything else falls
 * back to code unit order. Runs compare as text after leading zeros are stripped, so length never
 * overflows.
 */
#include "gui/dialogs/cell_less.h"

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Empty, or ASCII digits with an optional leading minus (a lone minus is no integer).
bool IsInteger(QStringView text) {
    if (text.isEmpty()) return true;
    if (text.front() == QLatin1Char('-')) text = text.mid(1);
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// Compares two runs of digits by value, however long they are (no overflow): -1, 0 or 1.
int CompareDigits(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == QLatin1Char('0')) a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0')) b = b.mid(1);
    // After stripping, the longer run is larger: 0099 against 100 becomes 99 against 100, lengths
    // 2 and 3, so the result is -1.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool IntegerLess(QStringView a, QStringView b) {
    const bool aNegative = a.startsWith(QLatin1Char('-'));
    const bool bNegative = b.startsWith(QLatin1Char('-'));
    QStringView aDigits = aNegative ? a.mid(1) : a;
    QStringView bDigits = bNegative ? b.mid(1) : b;
    if (aDigits.isEmpty()) aDigits = u"0";
    if (bDigits.isEmpty()) bDigits = u"0";
    const int magnitude = CompareDigits(aDigits, bDigits);
    const bool aZero = CompareDigits(aDigits, u"0") == 0;
    const bool bZero = CompareDigits(bDigits, u"0") == 0;
    const int aSign = aZero ? 0 : (aNegative ? -1 : 1);
    const int bSign = bZero ? 0 : (bNegative ? -1 : 1);
    // Signs decide first, with zero as its own sign so that -0 equals 0; among negatives the
    // larger magnitude sorts first, so -12 comes before -3.
    if (aSign != bSign) return aSign < bSign;
    return aSign >= 0 ? magnitude < 0 : magnitude > 0;
}

QStringView DigitRun(QStringView text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return text.mid(from, end - from);
}

}  // namespace

bool CellLess(const QString& a, const QString& b) {
    if (IsInteger(a) && IsInteger(b)) return IntegerLess(a, b);
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < shorter && a[i] == b[i]) ++i;
    // The runs start where the texts first differ: file9 and file10 differ at 4, giving runs 9 and
    // 10, so file9 comes first.
    if (i < shorter && IsDigit(a[i]) && IsDigit(b[i]))
        return CompareDigits(DigitRun(a, i), DigitRun(b, i)) < 0;
    return a < b;  // ordinal, code unit by code unit
}
