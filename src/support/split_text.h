#pragma once

#include <QString>
#include <QStringList>

// Empties `list`, then appends every maximal run of characters that holds none of `delimiters`.
// Empty pieces are dropped; a text with no such run at all gives one empty item.
void SplitText(const QString& text, const QString& delimiters, QStringList& list);

// Splits at the last `separator`. None: left = right = text, result 0. Separator at the very end:
// left = text before it, right empty, result 0. Otherwise left and right around it, result 1;
// with "(" as separator the last character of right is dropped as well (the closing bracket).
int SplitAtLast(const QString& text, const QString& separator, QString& left, QString& right);
