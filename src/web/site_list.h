#pragma once

#include "config/settings_validation.h"

#include <QList>
#include <QString>

#include <optional>

// The site records of the global settings as the console lists and edits them. A record is
// "domain:account:password:type:board" with the password protected ("~pw~..."), and records are
// joined by "|" in Globalset's last column. The password is never taken out of a record here:
// the console only says whether one is set.
struct SiteEntry {
    QString record;  // as stored
    QString domain;  // as the program keys the site: without "http://" and trailing "/"
    QString account;
    bool hasPassword = false;
    QString siteType;
    QString boardId;
    bool usable = false;  // the program reads the record (five fields, none of them empty)
};

QList<SiteEntry> ParseSiteRecords(const QString& column);
QString JoinSiteRecords(const QList<SiteEntry>& sites);

// The domain as the program keys a site.
QString SiteKey(const QString& domain);

// A stored record made of `fields` with `fields.password` protected, or with `keptPassword` (a
// stored field, already protected) when that is given. nullopt when the password could not be
// protected: it must then not be stored at all.
std::optional<QString> MakeSiteRecord(const SiteFields& fields,
                                      const QString* keptPassword = nullptr);

// The stored password field of a record (protected), to keep it when other fields change.
QString StoredPasswordField(const QString& record);
