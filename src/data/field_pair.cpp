/*
 * Zips names and values by position, dropping the longer list's surplus: three names and two
 * values give two pairs.
 */
#include "data/field_pair.h"

#include <algorithm>

FieldPairList MakeFieldPairs(const QStringList& names, const QStringList& values) {
    FieldPairList pairs;
    const qsizetype count = std::min(names.size(), values.size());
    pairs.reserve(count);
    for (qsizetype i = 0; i < count; ++i) pairs.append({names.at(i), values.at(i)});
    return pairs;
}
