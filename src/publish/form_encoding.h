#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One field of an application/x-www-form-urlencoded body; a bare field is sent as its key alone.
struct FormField {
    QByteArray key;
    QString value;
    bool bare = false;
};

// "key=value&key=value..." with every value encoded in the site's charset (charset_mode.h) and
// then percent-encoded, so that "&", "=", "+" or "%" in an account, a password or a title reach
// the site as themselves instead of splitting the form. Keys are sent as given. A value passed
// here must not be escaped by hand first (it would arrive escaped twice).
QByteArray EncodeFormBody(const QList<FormField>& fields, int mode);
