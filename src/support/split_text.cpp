/*
 * Splits text on single delimiter characters, or once at the last occurrence of a separator
 * string.
 */
#include "support/split_text.h"

void SplitText(const QString& text, const QString& delimiters, QStringList& list) {
    list.clear();
    QString piece;
    for (QChar c : text) {
        if (delimiters.contains(c)) {
            if (!piece.isEmpty()) list.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty()) list.append(piece);
    // The list is never left empty; e.g. ",," split on "," gives one empty item.
    if (list.isEmpty()) list.append(QString());
}

int SplitAtLast(const QString& text, const QString& separator, QString& left, QString& right) {
    const qsizetype at = text.lastIndexOf(separator);
    if (at < 0) {
        left = text;
        right = text;
        return 0;
    }
    left = text.left(at);
    right = text.mid(at + separator.size());
    if (right.isEmpty()) return 0;
    // e.g. "Name (x)" split at "(" gives left "Name " and right "x".
    if (separator == QLatin1String("(")) right.chop(1);
    return 1;
}
