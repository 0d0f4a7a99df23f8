/*
 * Quotes table and column names, and builds a literal WHERE condition from key pairs, skipping
 * keys whose value is empty.
 */
#include "data/database.h"

QString QuoteName(const QString& name) {
    // A name with "]" takes double quotes instead, with inner quotes doubled, so a]b becomes
    // "a]b".
    if (!name.contains(QLatin1Char(']'))) return QStringLiteral("[") + name + QStringLiteral("]");
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("\"") + doubled + QStringLiteral("\"");
}

QString BuildKeyCondition(const FieldPairList& keys) {
    QString condition;
    for (const FieldPair& key : keys) {
        if (key.value.isEmpty()) continue;
        QString escaped = key.value;
        // A value of O'Neil becomes O''Neil, so its quote cannot end the literal.
        escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
        condition += QStringLiteral(" ") + QuoteName(key.name) + QStringLiteral("='") + escaped +
                     QStringLiteral("' and ");
    }
    condition.chop(5);  // the last " and "; an empty condition stays empty
    return condition;
}
