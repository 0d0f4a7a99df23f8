/*
 * Finds tokens in a site's answer in one of two ways, chosen by charset mode. In mode 1, markers
 * are encoded into the code page, searched for in the raw bytes, and only the slice found is
 * decoded. In mode 2, the whole answer is decoded as UTF-8 and searched as text. Each pair of
 * helpers keeps the same length limits but differs in case rules: "formhash=" ignores case only in
 * text, while the attach marker ignores case in both modes.
 */
#include "publish/answer_parsers.h"

#include "publish/charset_mode.h"
#include "support/code_page.h"

#include <QByteArray>

namespace {

constexpr qsizetype kFormhashLength = 8;
constexpr qsizetype kAttachIdLimit = 32;
constexpr qsizetype kBetweenLimit = 1023;

const QString kFormhashKey = QStringLiteral("formhash=");
const QString kFormhashField = QStringLiteral("formhash\" value=\"");
const QString kAttachMarker = QStringLiteral("insertAttachTag('");

// At most `count` bytes from `from` (which lies within the bytes).
QByteArray Slice(QByteArrayView bytes, qsizetype from, qsizetype count) {
    // Clamps the count to what remains; for example, 10 bytes with from 6 and count 8 gives 4
    // bytes.
    return bytes.sliced(from, std::min(count, bytes.size() - from)).toByteArray();
}

// Byte search ignoring the case of ASCII letters (the markers are ASCII).
qsizetype IndexOfIgnoringCase(QByteArrayView haystack, QByteArrayView needle, qsizetype from) {
    // An empty needle matches at `from` when that lies inside the bytes or just past the end.
    if (needle.isEmpty()) return from <= haystack.size() ? from : -1;
    // A negative `from` starts at 0, and each position compares needle.size() bytes.
    for (qsizetype i = std::max<qsizetype>(from, 0); i + needle.size() <= haystack.size(); ++i)
        if (qstrnicmp(haystack.data() + i, needle.data(), needle.size()) == 0) return i;
    return -1;
}

// The bytes after the first occurrence of `marker` in mode 1, up to `count` bytes.
bool TakeAfter(QByteArrayView bytes, const QString& marker, qsizetype count, QString& found) {
    const QByteArray key = ToCodePage(marker);
    // An exact-case byte search.
    const qsizetype at = bytes.indexOf(key);
    if (at < 0) return false;
    // The count is in bytes, so in mode 1 the limits count bytes, not characters.
    found = FromCodePage(Slice(bytes, at + key.size(), count));
    return true;
}

QString FormhashFromBytes(QByteArrayView bytes) {
    QString found;
    if (TakeAfter(bytes, kFormhashKey, kFormhashLength, found)) return found;
    // When this marker is missing too, `found` stays empty.
    TakeAfter(bytes, kFormhashField, kFormhashLength, found);
    return found;
}

QString FormhashFromText(const QString& text) {
    // Only this first marker ignores case; the field form below must match exactly.
    qsizetype at = text.indexOf(kFormhashKey, 0, Qt::CaseInsensitive);
    if (at >= 0) return text.mid(at + kFormhashKey.size(), kFormhashLength);
    at = text.indexOf(kFormhashField);
    if (at >= 0) return text.mid(at + kFormhashField.size(), kFormhashLength);
    return {};
}

QString AttachIdFromBytes(QByteArrayView bytes) {
    const QByteArray marker = ToCodePage(kAttachMarker);
    qsizetype last = -1;
    // Starting at 1 skips an occurrence at byte 0, just as the text form treats 0 as a miss; for
    // example, markers at 0 and 40 give 40, and a marker only at 0 gives nothing.
    for (qsizetype at = IndexOfIgnoringCase(bytes, marker, 1); at >= 0;
         at = IndexOfIgnoringCase(bytes, marker, at + 1))
        last = at;
    if (last < 0) return {};
    const qsizetype idStart = last + marker.size();
    const qsizetype quote = bytes.indexOf('\'', idStart);
    if (quote < 0) return {};
    // The id runs from after the marker to the next quote, at most 32 bytes; for example, a marker
    // ending at 100 and a quote at 105 give 5 bytes.
    return FromCodePage(Slice(bytes, idStart, std::min(quote - idStart, kAttachIdLimit)));
}

QString AttachIdFromText(const QString& text) {
    // Searches backward from the end; a match at index 0 counts as a miss.
    const qsizetype last = text.lastIndexOf(kAttachMarker, -1, Qt::CaseInsensitive);
    if (last < 1) return {};
    const qsizetype idStart = last + kAttachMarker.size();
    const qsizetype quote = text.indexOf(QLatin1Char('\''), idStart);
    if (quote < 0) return {};
    return text.mid(idStart, std::min(quote - idStart, kAttachIdLimit));
}

QString BetweenInBytes(QByteArrayView bytes, const QString& start, const QString& end) {
    const QByteArray startKey = ToCodePage(start);
    const QByteArray endKey = ToCodePage(end);
    const qsizetype at = bytes.indexOf(startKey);
    if (at < 0) return {};
    const qsizetype from = at + startKey.size();
    // The end marker is searched for only after the start marker, so an earlier end marker is
    // ignored.
    const qsizetype until = bytes.indexOf(endKey, from);
    if (until < 0) return {};
    // For example, a start marker ending at 10 and an end marker at 2000 give the 1023 bytes from
    // 10.
    return FromCodePage(Slice(bytes, from, std::min(until - from, kBetweenLimit)));
}

QString BetweenInText(const QString& text, const QString& start, const QString& end) {
    const qsizetype at = text.indexOf(start);
    if (at < 0) return {};
    const qsizetype from = at + start.size();
    // Here the end marker ignores case, while the start marker above does not.
    const qsizetype until = text.indexOf(end, from, Qt::CaseInsensitive);
    if (until < 0) return {};
    return text.mid(from, std::min(until - from, kBetweenLimit));
}

}  // namespace

// Any mode other than 1 or 2, kCharsetUnknown included, finds nothing.
QString FindFormhash(QByteArrayView answer, int mode) {
    if (mode == kCharsetGb) return FormhashFromBytes(answer);
    if (mode == kCharsetUtf8) return FormhashFromText(QString::fromUtf8(answer));
    return {};
}

QString FindAttachId(QByteArrayView answer, int mode) {
    if (mode == kCharsetGb) return AttachIdFromBytes(answer);
    if (mode == kCharsetUtf8) return AttachIdFromText(QString::fromUtf8(answer));
    return {};
}

QString FindBetween(QByteArrayView answer, int mode, const QString& start, const QString& end) {
    if (mode == kCharsetGb) return BetweenInBytes(answer, start, end);
    if (mode == kCharsetUtf8) return BetweenInText(QString::fromUtf8(answer), start, end);
    return {};
}
