#pragma once

#include <QByteArray>
#include <QCryptographicHash>

// Deterministic content that differs per seed, so a piece taken from the wrong file or offset
// shows in its hash.
inline QByteArray Pattern(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + seed * 101 + i / 97) & 0xFF);
    return bytes;
}

// The SHA-1 of every piece of `content`, computed with Qt rather than the code under test.
inline QByteArray PiecesOf(const QByteArray& content, int pieceSize) {
    QByteArray pieces;
    for (qsizetype at = 0; at < content.size(); at += pieceSize)
        pieces += QCryptographicHash::hash(content.mid(at, pieceSize), QCryptographicHash::Sha1);
    return pieces;
}
