/*
 * Reads a request's JSON object field by field under one sticky error. The constructor rejects an
 * unknown key, and every getter goes through Field, which returns nullopt once an error is
 * recorded, so later getters fail quietly and only the first message survives. FromBody wraps the
 * parsing and hands back a reader whose error is already set when the body is not one JSON object.
 * Each getter adds its own type message through Fail, and the text getters also screen characters:
 * IsPlainText for plain text, only NUL for secrets.
 */
#include "web/json_fields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

JsonFields::JsonFields(QJsonObject object, const QStringList& allowed, QString where)
    : object_(std::move(object)), where_(std::move(where)) {
    // Only the first unknown key, in the object's iteration order, is reported; the loop stops
    // there because Fail would keep that earlier message anyway.
    for (auto it = object_.constBegin(); it != object_.constEnd(); ++it) {
        if (!allowed.contains(it.key())) {
            Fail(QStringLiteral("unknown field %1").arg(Name(it.key())));
            break;
        }
    }
}

JsonFields JsonFields::FromBody(const QByteArray& body, const QStringList& allowed) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // The empty object passes the allowed-key check, so the Fail below sets the only error and
        // every getter then returns nullopt.
        JsonFields empty(QJsonObject(), allowed);
        empty.Fail(QStringLiteral("the body must be one JSON object"));
        return empty;
    }
    return JsonFields(document.object(), allowed);
}

void JsonFields::Fail(const QString& message) {
    // The first message wins, so a getter failing after an earlier error cannot hide the cause a
    // handler reports.
    if (error_.isEmpty()) error_ = message;
}

QString JsonFields::Name(const QString& name) const {
    return where_.isEmpty() ? QStringLiteral("\"%1\"").arg(name)
                            : QStringLiteral("\"%1\" of %2").arg(name, where_);
}

std::optional<QJsonValue> JsonFields::Field(const QString& name, Need need) {
    // After an error no field is looked at: a field read later gets nullopt even when it is
    // present and well typed.
    if (!Ok()) return std::nullopt;
    const auto it = object_.constFind(name);
    if (it == object_.constEnd()) {
        // A missing optional field is not an error; the caller sees only nullopt and can tell it
        // from a bad field by Ok().
        if (need == Need::kRequired) Fail(QStringLiteral("field %1 is missing").arg(Name(name)));
        return std::nullopt;
    }
    return it.value();
}

std::optional<QString> JsonFields::Text(const QString& name, Need need) {
    return String(name, need, false);
}

std::optional<QString> JsonFields::Secret(const QString& name, Need need) {
    return String(name, need, true);
}

std::optional<QString> JsonFields::String(const QString& name, Need need, bool secret) {
    const std::optional<QJsonValue> value = Field(name, need);
    if (!value) return std::nullopt;
    if (!value->isString()) {
        Fail(QStringLiteral("field %1 must be a string").arg(Name(name)));
        return std::nullopt;
    }
    const QString text = value->toString();
    // Secrets may keep tabs and line breaks and lose only NUL; other text is refused for any
    // Other_Control character.
    if (secret ? text.contains(QChar(u'\0')) : !IsPlainText(text)) {
        Fail(QStringLiteral("field %1 must not hold control characters").arg(Name(name)));
        return std::nullopt;
    }
    return text;
}

std::optional<int> JsonFields::Integer(const QString& name, int lowest, int highest, Need need) {
    const std::optional<QJsonValue> value = Field(name, need);
    if (!value) return std::nullopt;
    const double number = value->toDouble(std::nan(""));
    // With the NaN default a non-number fails through isDouble. A fraction such as 2.5 fails the
    // trunc test, and 1e10 with highest 1000 fails the range test, so the cast below only sees
    // whole numbers inside the int bounds given.
    if (!value->isDouble() || std::trunc(number) != number || number < lowest || number > highest) {
        Fail(QStringLiteral("field %1 must be a whole number from %2 to %3")
                 .arg(Name(name))
                 .arg(lowest)
                 .arg(highest));
        return std::nullopt;
    }
    return static_cast<int>(number);
}

std::optional<bool> JsonFields::Boolean(const QString& name, Need need) {
    const std::optional<QJsonValue> value = Field(name, need);
    if (!value) return std::nullopt;
    if (!value->isBool()) {
        Fail(QStringLiteral("field %1 must be true or false").arg(Name(name)));
        return std::nullopt;
    }
    return value->toBool();
}

std::optional<QStringList> JsonFields::TextList(const QString& name, Need need) {
    const std::optional<QJsonValue> value = Field(name, need);
    if (!value) return std::nullopt;
    QStringList items;
    // For a non-array, allText starts false and toArray yields an empty array, so the loop does
    // not run and the one message below covers both cases.
    bool allText = value->isArray();
    for (const QJsonValue item : value->toArray()) {
        // The first item that is not a string, or holds a control character, ends the loop; the
        // items gathered so far are dropped.
        if (!item.isString() || !IsPlainText(item.toString())) {
            allText = false;
            break;
        }
        items.append(item.toString());
    }
    if (!allText) {
        Fail(QStringLiteral("field %1 must be a list of strings without control characters")
                 .arg(Name(name)));
        return std::nullopt;
    }
    return items;
}

std::optional<QJsonArray> JsonFields::Array(const QString& name, Need need) {
    const std::optional<QJsonValue> value = Field(name, need);
    if (!value) return std::nullopt;
    if (!value->isArray()) {
        Fail(QStringLiteral("field %1 must be a list").arg(Name(name)));
        return std::nullopt;
    }
    return value->toArray();
}

bool IsPlainText(const QString& text) {
    // Other_Control covers the C0 and C1 controls, among them NUL, tab, CR and LF.
    return std::none_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}
