#pragma once

#include <QString>

#include <QStringView>

// The leading, optionally signed decimal integer of a text (leading white space skipped), as the
// C library's atoi reads it: a text without one gives 0; values beyond 32 bits are clamped.
// A `skipped` character (a version's dots) is passed over wherever it stands before the end of
// the digits.
int LeadingInt(QStringView text, QChar skipped = QChar());
