/*
 * Converts texts and code-page parts into the bytes a site takes, by charset mode; only mode 2
 * gives UTF-8.
 */
#include "publish/charset_mode.h"

#include "support/code_page.h"

QByteArray EncodeForSite(const QString& text, int mode) {
    return mode == kCharsetUtf8 ? text.toUtf8() : ToCodePage(text);
}

QByteArray CodePagePartForSite(const QByteArray& codePageBytes, int mode) {
    return mode == kCharsetUtf8 ? FromCodePage(codePageBytes).toUtf8() : codePageBytes;
}
