#pragma once

#include <QString>

// The leading, optionally signed decimal integer of a text (leading white space skipped), as the
// C library's atoi reads it: a text without one gives 0; values beyond 32 bits are clamped.
int LeadingInt(const QString& text);
