/*
 * Builds a post title from the release's name or the torrent's file name, then shapes it to a site
 * type's length rule. PublishTitle chooses the text. ShapeTitle counts UTF-16 units for type 2
 * through LeftWhole and code-page bytes for type 3 through CutToCodePageBytes, and passes other
 * types through unchanged.
 */
#include "publish/post_title.h"

#include "support/code_page.h"
#include "support/split_text.h"

namespace {

constexpr qsizetype kBtMasterShortTitle = 10;
constexpr qsizetype kBtMasterTitleLimit = 25;
constexpr qsizetype kDiscuzTitleBytes = 50;
const QString kSignature = QStringLiteral("——Quillory");

// The first `count` UTF-16 units, without leaving half of a surrogate pair at the end.
QString LeftWhole(const QString& text, qsizetype count) {
    if (text.size() <= count) return text;
    // If the last kept unit is a high surrogate, its pair would be split, so one unit fewer is
    // kept: with count 25 and a pair at units 24 and 25, 24 units come back.
    if (count > 0 && text[count - 1].isHighSurrogate()) --count;
    return text.left(count);
}

// The text in the code page, cut to at most `limit` bytes at a character boundary, and back.
QString CutToCodePageBytes(const QString& text, qsizetype limit) {
    QByteArray bytes = ToCodePage(text);
    // Only text over the limit is walked. Each character is encoded alone (a valid surrogate pair
    // counts as one character) and kept while the running total fits, and the full encoding is
    // then cut at that total. Example: with two-byte characters and a limit of 50, 25 characters
    // are kept and the 26th stops the loop.
    if (bytes.size() > limit) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype units =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const qsizetype size = ToCodePage(text.mid(i, units)).size();
            if (kept + size > limit) break;
            kept += size;
            i += units;
        }
        bytes.truncate(kept);
    }
    return FromCodePage(bytes);
}

}  // namespace

QString PublishTitle(const QString& torrentPath, const PostSettings& postSettings) {
    if (!postSettings.name.isEmpty()) return postSettings.name;
    QString folder;
    QString fileName;
    SplitAtLast(torrentPath, QStringLiteral("/"), folder, fileName);
    QString title;
    QString extension;
    SplitAtLast(fileName, QStringLiteral("."), title, extension);
    return title;
}

QString ShapeTitle(const QString& title, int siteType) {
    if (siteType == 2) {
        // Only titles shorter than 10 units get the signature; longer titles are only cut to 25
        // units.
        const QString signed_ = title.size() < kBtMasterShortTitle ? title + kSignature : title;
        return LeftWhole(signed_, kBtMasterTitleLimit);
    }
    if (siteType == 3) return CutToCodePageBytes(title, kDiscuzTitleBytes);
    return title;
}
