/*
 * Parses bencode by recursive descent for the tests. Parse reads one value from position 0 and
 * rejects the text unless every byte was used. Value chooses the kind from the first byte, and the
 * kind readers call back into Value for nested items. Each value keeps its own raw bytes. A
 * failure at any depth makes the whole result an Invalid BValue.
 */
#include "common/bencode_reader.h"

namespace {

class Parser {
public:
    explicit Parser(const QByteArray& text) : text_(text) {}

    BValue Parse() {
        BValue value = Value(0);
        if (pos_ != text_.size()) return BValue{};
        return value;
    }

private:
    BValue Value(int depth) {
        BValue value;
        // Running out of text or nesting deeper than 64 levels gives Invalid, which bounds
        // recursion on deep input.
        if (pos_ >= text_.size() || depth > 64) return value;
        const qsizetype start = pos_;
        const char c = text_[pos_];
        bool ok = false;
        if (c == 'i') ok = Integer(value);
        else if (c >= '0' && c <= '9') ok = String(value);
        else if (c == 'l') ok = List(value, depth);
        else if (c == 'd') ok = Dict(value, depth);
        // A first byte that starts no kind leaves ok false.
        if (!ok) return BValue{};
        // raw spans from the value's first byte to just past its end, for example "i42e" for the
        // integer 42.
        value.raw = text_.mid(start, pos_ - start);
        return value;
    }

    bool Integer(BValue& value) {
        // The number is the text between 'i' and the next 'e', so "i42e" gives 42, while "ie"
        // fails in toLongLong.
        const qsizetype end = text_.indexOf('e', pos_);
        if (end < 0) return false;
        bool ok = false;
        value.integer = text_.mid(pos_ + 1, end - pos_ - 1).toLongLong(&ok);
        value.kind = BValue::Integer;
        pos_ = end + 1;
        return ok;
    }

    bool String(BValue& value) {
        const qsizetype colon = text_.indexOf(':', pos_);
        if (colon < 0) return false;
        bool ok = false;
        // The length is the digits before the colon, so "4:spam" gives "spam". A negative length
        // or one running past the end fails.
        const qint64 length = text_.mid(pos_, colon - pos_).toLongLong(&ok);
        if (!ok || length < 0 || colon + 1 + length > text_.size()) return false;
        value.string = text_.mid(colon + 1, length);
        value.kind = BValue::String;
        pos_ = colon + 1 + length;
        return true;
    }

    bool List(BValue& value, int depth) {
        ++pos_;
        value.kind = BValue::List;
        while (pos_ < text_.size() && text_[pos_] != 'e') {
            BValue item = Value(depth + 1);
            if (item.kind == BValue::Invalid) return false;
            value.list.append(item);
        }
        // False when the text ends before the closing 'e'; otherwise it steps past that 'e'.
        return pos_++ < text_.size();
    }

    bool Dict(BValue& value, int depth) {
        ++pos_;
        value.kind = BValue::Dict;
        QByteArray previous;
        while (pos_ < text_.size() && text_[pos_] != 'e') {
            BValue key = Value(depth + 1);
            // Only strings may be keys.
            if (key.kind != BValue::String) return false;
            // Keys must be unique and sorted as raw byte strings.
            if (!value.dict.isEmpty() && !(previous < key.string)) return false;
            previous = key.string;
            BValue item = Value(depth + 1);
            if (item.kind == BValue::Invalid) return false;
            value.dict.insert(key.string, item);
        }
        return pos_++ < text_.size();
    }

    // A reference, so the array given to the constructor must outlive the Parser; ParseBencode
    // uses it only for the call.
    const QByteArray& text_;
    qsizetype pos_ = 0;
};

}  // namespace

const BValue& BValue::operator[](const char* key) const {
    // A missing key, or a lookup on a value that is not a dictionary, returns one shared Invalid
    // value, so chained lookups yield Invalid instead of failing.
    static const BValue missing;
    auto it = dict.find(key);
    return it == dict.end() ? missing : it.value();
}

BValue ParseBencode(const QByteArray& text) { return Parser(text).Parse(); }
