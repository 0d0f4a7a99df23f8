#pragma once

// Tokens pulled out of a site's answer. Each takes the answer as the zero-terminated bytes of the
// answer buffer (AnswerBuffer::Text) and a charset mode (charset_mode.h): mode 1 searches the raw
// bytes and converts the result from the code page, mode 2 works on the answer decoded as UTF-8;
// any other mode, like a miss, gives the empty text.

#include <QByteArrayView>
#include <QString>

// The 8 characters after "formhash=" (mode 2: ignoring case) or, when that is absent, after
// formhash" value=" (exact case); fewer when the answer ends sooner. The first form wins.
QString FindFormhash(QByteArrayView answer, int mode);

// The id of the last "insertAttachTag('" (ignoring case; an occurrence at the very first
// character does not count) up to the next "'", at most 32 characters.
QString FindAttachId(QByteArrayView answer, int mode);

// The text after the first `start` (exact case) up to the next `end` (mode 1 exact case, mode 2
// ignoring case), at most 1023 characters (bytes in mode 1). Either marker missing: empty.
QString FindBetween(QByteArrayView answer, int mode, const QString& start, const QString& end);
