#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

// A small bencode reader written for the tests, so that what the builder writes is checked by
// code that shares nothing with the torrent library.
struct BValue {
    enum Kind { Invalid, Integer, String, List, Dict } kind = Invalid;
    qint64 integer = 0;
    QByteArray string;
    QList<BValue> list;
    QMap<QByteArray, BValue> dict;
    QByteArray raw;  // the value's own bencoded bytes (the info-hash is the SHA-1 of info's)

    bool Has(const char* key) const { return kind == Dict && dict.contains(key); }
    const BValue& operator[](const char* key) const;
};

// Parses a whole bencoded text; Invalid when it is malformed or has bytes after the value.
BValue ParseBencode(const QByteArray& text);
