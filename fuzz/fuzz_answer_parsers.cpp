// A site's answer, as the posting engine reads it: the zero-terminated text of the answer buffer
// searched by FindFormhash, FindAttachId and FindBetween in both charset modes. FindBetween runs
// with the markers the site types use and with a pair taken from the input's first line, so that
// markers of any shape meet answers of any shape.

#include "fuzz_targets.h"

#include "publish/answer_parsers.h"
#include "publish/charset_mode.h"
#include "publish/http_exchange.h"

#include <QStringList>

#include <memory>

namespace {
struct Markers {
    QString start;
    QString end;
};

// "start<TAB>end" on the first line, when the input has one.
Markers MarkersOfFirstLine(QByteArrayView bytes) {
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0) return {};
    const QString line = QString::fromUtf8(bytes.first(lineEnd));
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0) return {};
    return {line.left(tab), line.mid(tab + 1)};
}
}  // namespace

int FuzzAnswerParsers(const uint8_t* data, size_t size) {
    // The answer buffer of an attempt: the parsers see what the exchange would have left there.
    static AnswerBuffer* answer = new AnswerBuffer;
    answer->Assign(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QByteArrayView text = answer->Text();

    QList<Markers> pairs = {
        {QStringLiteral("<hash>"), QStringLiteral("</hash>")},
        {QStringLiteral("<userid>"), QStringLiteral("</userid>")},
        {QStringLiteral("meta http-equiv=\"refresh\" content=\"1;url="), QStringLiteral("\"/>")},
    };
    const Markers fromInput = MarkersOfFirstLine(text);
    if (!fromInput.start.isEmpty() || !fromInput.end.isEmpty()) pairs.append(fromInput);

    for (const int mode : {int{kCharsetGb}, int{kCharsetUtf8}}) {
        // Bounded results: a site cannot make a token longer than the form field takes.
        FUZZ_CHECK(FindFormhash(text, mode).size() <= 8);
        FUZZ_CHECK(FindAttachId(text, mode).size() <= 32);
        for (const Markers& pair : pairs)
            FUZZ_CHECK(FindBetween(text, mode, pair.start, pair.end).size() <= 1023);
    }
    // An unknown charset finds nothing.
    for (const int mode : {int{kCharsetUnknown}, 3}) {
        FUZZ_CHECK(FindFormhash(text, mode).isEmpty());
        FUZZ_CHECK(FindAttachId(text, mode).isEmpty());
        FUZZ_CHECK(FindBetween(text, mode, pairs.first().start, pairs.first().end).isEmpty());
    }
    return 0;
}
