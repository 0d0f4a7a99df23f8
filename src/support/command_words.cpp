#include "support/command_words.h"

namespace {
// Only ASCII whitespace separates: a no-break or ideographic space inside a release title or a
// folder name is part of that name.
bool IsSeparator(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}
}  // namespace

QStringList SplitCommandWords(const QString& text) {
    QStringList words;
    QString word;
    // Tracked apart from `word` so that a pair of quotes with nothing between still makes a word.
    bool inWord = false;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && IsSeparator(c)) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord) words.append(word);
    return words;
}
