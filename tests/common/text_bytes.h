#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

// The bytes of a text file as the program writes or reads it, built here independently of the
// code under test.

// UTF-16 little-endian after the mark FF FE.
inline QByteArray Utf16LeWithMark(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Text in GBK, the default code page.
inline QByteArray Gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}
