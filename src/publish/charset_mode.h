#pragma once

#include <QByteArray>
#include <QString>

// In which encoding a site takes form data; kept per site domain for the run.
enum CharsetMode : int {
    kCharsetUnknown = 0,  // not probed yet; the parsers find nothing in this mode
    kCharsetGb = 1,       // the GB encoding, handled as the configured code page
    kCharsetUtf8 = 2,
};

// A text as the site takes it: UTF-8 in mode 2, the code page in every other mode.
QByteArray EncodeForSite(const QString& text, int mode);

// A part built as bytes in the code page (multipart heads and tails), as the site takes it: in
// mode 2 re-encoded as UTF-8, otherwise unchanged.
QByteArray CodePagePartForSite(const QByteArray& codePageBytes, int mode);
