#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The fields of a JSON object sent to the console, read strictly: a field that the call does not
// know is an error, a known one must have its type, and text may not hold control characters (a
// line break would split a stored record or forge a log line, NUL could end a statement early);
// only a secret may hold them, except NUL. The first problem found is kept as the error; the
// getters then go on returning nullopt, so a handler reads every field and checks Ok() once.
class JsonFields {
public:
    enum class Need { kRequired, kOptional };

    // `where` names the object in messages, e.g. "rows[2]".
    JsonFields(QJsonObject object, const QStringList& allowed, QString where = QString());
    // A request body that must be one JSON object.
    static JsonFields FromBody(const QByteArray& body, const QStringList& allowed);

    bool Ok() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }
    bool Has(const QString& name) const { return object_.contains(name); }

    std::optional<QString> Text(const QString& name, Need need = Need::kRequired);
    // A password: any text but NUL.
    std::optional<QString> Secret(const QString& name, Need need = Need::kRequired);
    std::optional<int> Integer(const QString& name, int lowest, int highest,
                               Need need = Need::kRequired);
    std::optional<bool> Boolean(const QString& name, Need need = Need::kRequired);
    std::optional<QStringList> TextList(const QString& name, Need need = Need::kRequired);
    std::optional<QJsonArray> Array(const QString& name, Need need = Need::kRequired);

    // Records a problem of the caller's own (the first one wins).
    void Fail(const QString& message);

private:
    std::optional<QJsonValue> Field(const QString& name, Need need);
    std::optional<QString> String(const QString& name, Need need, bool secret);
    QString Name(const QString& name) const;

    QJsonObject object_;
    QString where_;
    QString error_;
};

// Whether text from a request may be stored, searched for or logged: no control character.
bool IsPlainText(const QString& text);
