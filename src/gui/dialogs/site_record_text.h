#pragma once

#include <QString>

// A site record of the global settings: domain, account, password, site type and board id joined
// by ":"; records are joined by "|". The password field is kept protected ("~pw~" + Base64, which
// holds neither separator) and never shown.

// The record as the site list shows it: the password field as asterisks.
QString MaskedSiteRecord(const QString& record);

// The record with its password field protected into `stored`; a plain password of an older
// record is protected now, a record that does not have five fields is kept as it is. False when
// the password could not be protected (it must then not be stored).
bool ProtectSiteRecord(const QString& record, QString& stored);

// Whether a field (other than the password, which is protected) can be stored without splitting
// its record: it must hold neither ":" nor "|" (a leading "http://" on the domain is dropped by
// the reader and allowed).
bool IsStorableSiteField(const QString& field, bool isDomain);
