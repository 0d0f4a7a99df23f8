#pragma once

#include <QString>
#include <QStringList>

// Splits a seeding-client argument template such as `/directory "%1" "%2"` into words. Runs of
// ASCII whitespace separate words; double quotes group and are removed, so `""` is an empty word
// and `a"b c"d` is the one word `ab cd`; a quote left open runs to the end of the text. A
// backslash is an ordinary character, so `C:\dir\` and `"C:\dir\"` both keep their backslashes.
QStringList SplitCommandWords(const QString& text);
