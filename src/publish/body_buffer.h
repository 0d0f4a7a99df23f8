#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The request body of one attempt, built piece by piece (multipart heads, file bytes, tails).
// It never grows past 2 MB: what does not fit is left out and the body is marked as cut, so the
// site type can end its attempt instead of sending a broken request.
class BodyBuffer {
public:
    static constexpr qsizetype kCapacity = 2097152;

    BodyBuffer() { bytes_.reserve(kCapacity); }
    void Clear() {
        bytes_.clear();
        cut_ = false;
    }
    // Appends what fits of `bytes`; false (and the body marked cut) when not all of it did.
    bool Append(QByteArrayView bytes);
    QByteArrayView Bytes() const { return bytes_; }
    qsizetype Size() const { return bytes_.size(); }
    qsizetype Room() const { return kCapacity - bytes_.size(); }
    bool WasCut() const { return cut_; }
    void MarkCut() { cut_ = true; }

private:
    QByteArray bytes_;
    bool cut_ = false;
};

// Appends a file's bytes to the body: at most 2 MB in one read and never more than the room left;
// a larger file is cut (and the body marked cut). Returns the count appended: 0 when the file does
// not exist or cannot be opened or read (nothing is appended then).
qsizetype AppendFileBytes(BodyBuffer& destination, const QString& path);
