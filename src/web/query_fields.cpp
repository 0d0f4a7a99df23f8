/*
 * Reads a request's query parameters strictly. The constructor refuses any name outside the
 * allowed list, a name given twice, or a value holding control characters; the typed readers then
 * add range and choice checks. Every failure goes through Fail, which keeps only the first
 * message. A caller can therefore read every field, test Ok once and answer with Error.
 */
#include "web/query_fields.h"

#include "web/json_fields.h"

#include <QSet>

QueryFields::QueryFields(const ConsoleRequest& request, const QStringList& allowed)
    : request_(request) {
    QSet<QString> seen;
    for (const auto& [name, value] : request_.query) {
        if (!allowed.contains(name)) {
            Fail(QStringLiteral("unknown parameter \"%1\"").arg(name));
        } else if (seen.contains(name)) {
            Fail(QStringLiteral("parameter \"%1\" given twice").arg(name));
        } else if (!IsPlainText(value)) {
            Fail(QStringLiteral("parameter \"%1\" must not hold control characters").arg(name));
        }
        seen.insert(name);
    }
}

void QueryFields::Fail(const QString& message) {
    // Later failures are dropped. For example, an unknown parameter followed by an out-of-range
    // number still answers with the unknown-parameter message.
    if (error_.isEmpty()) error_ = message;
}

std::optional<QString> QueryFields::Text(const QString& name) const {
    for (const auto& [key, value] : request_.query) {
        // A repeated name is already an error from the constructor; here the first value found is
        // returned.
        if (key == name) return value;
    }
    return std::nullopt;
}

std::optional<qint64> QueryFields::Integer(const QString& name, qint64 lowest, qint64 highest,
                                           qint64 fallback) {
    const std::optional<QString> text = Text(name);
    // The fallback is returned without being checked against lowest and highest.
    if (!text) return fallback;
    bool isNumber = false;
    const qint64 number = text->toLongLong(&isNumber);
    // A value that is not a number fails here, and so does one out of range: lines=0 against a
    // lowest of 1 fails.
    if (!isNumber || number < lowest || number > highest) {
        Fail(QStringLiteral("parameter \"%1\" must be a whole number from %2 to %3")
                 .arg(name)
                 .arg(lowest)
                 .arg(highest));
        return std::nullopt;
    }
    return number;
}

std::optional<QString> QueryFields::Choice(const QString& name, const QStringList& choices) {
    const std::optional<QString> text = Text(name);
    if (!text) return choices.first();
    if (!choices.contains(*text)) {
        Fail(QStringLiteral("parameter \"%1\" must be one of: %2")
                 .arg(name, choices.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    return text;
}
