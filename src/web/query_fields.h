#pragma once

#include "web/console_exchange.h"

#include <QString>
#include <QStringList>

#include <optional>

// The query parameters of a request, read as strictly as JsonFields reads a body: a name the call
// does not know, or one given twice, is an error, and the first problem is kept.
class QueryFields {
public:
    QueryFields(const ConsoleRequest& request, const QStringList& allowed);

    bool Ok() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }

    std::optional<QString> Text(const QString& name) const;
    // Absent: `fallback`.
    std::optional<qint64> Integer(const QString& name, qint64 lowest, qint64 highest,
                                  qint64 fallback);
    // One of `choices`; absent: the first.
    std::optional<QString> Choice(const QString& name, const QStringList& choices);
    void Fail(const QString& message);

private:
    const ConsoleRequest& request_;
    QString error_;
};
