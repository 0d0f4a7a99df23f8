#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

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

// The lines of a UTF-16LE file with its mark and CR LF line ends, as the logs are written.
inline QStringList Utf16Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                            bytes.size() / 2);
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
