#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A hash map from text to V that also remembers the order in which keys were first inserted.
// Indexing a new key inserts a default V at the end of that order; assigning to an existing key
// keeps its position.
template <typename V>
class OrderedMap {
public:
    OrderedMap() { map_.reserve(10000); }

    V& operator[](const QString& key) {
        auto it = map_.find(key);
        if (it == map_.end()) {
            keys_.append(key);
            it = map_.insert(key, V{});
        }
        return it.value();
    }

    bool Contains(const QString& key) const { return map_.contains(key); }
    // The value of a key, or a default V when the key is absent (does not insert).
    V Value(const QString& key) const { return map_.value(key); }
    const QString& KeyAt(int i) const { return keys_.at(i); }
    V& ValueAt(int i) { return map_[keys_.at(i)]; }
    const V ValueAt(int i) const { return map_.value(keys_.at(i)); }
    int GetCount() const { return static_cast<int>(keys_.size()); }

    void RemoveKey(const QString& key) {
        if (map_.remove(key) > 0) keys_.removeOne(key);
    }
    void RemoveAll() {
        map_.clear();
        keys_.clear();
    }
    const QStringList& Keys() const { return keys_; }

private:
    QHash<QString, V> map_;
    QStringList keys_;
};
