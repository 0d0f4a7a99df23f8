#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The rules an operator's settings must pass before they are stored, with the messages the
// settings dialogs have always shown, in one place below the windows so that the dialogs and the
// web console refuse the same input with the same words. Pure functions: nothing is read from or
// written to the database.

struct ValidationResult {
    bool ok = true;
    QString message;  // the text to show when !ok

    static ValidationResult Valid() { return {}; }
    static ValidationResult Invalid(const QString& text) { return {false, text}; }
};

// Shown when a site password could not be protected for storage; the site is then not stored.
inline const QString kSitePasswordNotProtectedMessage =
    QStringLiteral("密码无法加密保存，未添加该网站！");

// The fields of a site as the global settings dialog reads them: trimmed, board id "0" when left
// empty. The password is not checked: it is stored protected, which holds neither separator.
struct SiteFields {
    QString domain;
    QString account;
    QString password;
    QString siteType;
    QString boardId;
};

// A site to add to `existingRecords` (the stored records, "domain:account:password:type:board"):
// the domain must be given, must not begin an existing record, and no field may hold a
// separator of the stored form (":" between fields, "|" between records; a leading "http://" on
// the domain is allowed, the reader drops it).
ValidationResult ValidateNewSite(const SiteFields& site, const QStringList& existingRecords);
// The separator rule alone, for a site whose fields change.
ValidationResult ValidateSiteFields(const SiteFields& site);

// The fields of a monitored folder as the dialog reads them, in the order of table SeedDirInf.
struct MonitoredFolderFields {
    QString folder;
    QString copyToPath;
    QString filter;
    QString boardId;
    QString copyMode;
};

// The dialog fills a field left with no character at all: "c:\httpd" for the folder,
// `defaultCopyTo` (the global copy-to folder) for the copy-to path, "无" (none) for the filter,
// "123" for the board and "0" (leave in place) for the copy mode.
MonitoredFolderFields WithMonitoredFolderDefaults(MonitoredFolderFields fields,
                                                  const QString& defaultCopyTo);
// Every field must hold more than white space (the dialog's one rule for this table).
ValidationResult ValidateMonitoredFolder(const MonitoredFolderFields& fields);

// Feature strings are matched against lower-cased names: the dialog's edit takes lower case only.
QString NormalisedFeatureString(const QString& feature);
// A feature string and the postsetting.ini it names: the string must hold more than white space
// and the file must exist (`fileExists` is asked about the trimmed path).
ValidationResult ValidateFeatureString(const QString& feature, const QString& iniPath,
                                       const std::function<bool(const QString&)>& fileExists);

// Trackers, DHT nodes and trigger types are stored as one text joined by "|". The dialog builds
// that text from lines itself; a caller that receives the items one by one (the web console)
// refuses an item that would split or end early.
ValidationResult ValidateListItems(const QStringList& items);

// Seconds waited between two sites when publishing: 0 to one day.
ValidationResult ValidatePublishInterval(int seconds);
