#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A column name and a value: the currency of the database layer.
struct FieldPair {
    QString name;
    QString value;
    bool operator==(const FieldPair&) const = default;
};
using FieldPairList = QList<FieldPair>;

// One result row: the texts of its columns in the result's order (NULL is the empty text).
using TextRow = QStringList;
using TextRowList = QList<TextRow>;

// Pairs names[i] with values[i] up to the shorter list's length.
FieldPairList MakeFieldPairs(const QStringList& names, const QStringList& values);
