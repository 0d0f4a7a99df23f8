/*
 * Joins form fields into one urlencoded body, each value converted to the site's charset and then
 * percent-encoded.
 */
#include "publish/form_encoding.h"

#include "publish/charset_mode.h"

QByteArray EncodeFormBody(const QList<FormField>& fields, int mode) {
    QByteArray body;
    for (const FormField& field : fields) {
        if (!body.isEmpty()) body += '&';
        body += field.key;
        if (!field.bare) body += '=' + EncodeForSite(field.value, mode).toPercentEncoding();
    }
    return body;
}
