#pragma once

#include "config/settings_validation.h"

#include <QList>
#include <QString>

#include <optional>

// Everything the console reads from and writes to the database, in one place so that the way the
// data layer is called can change here alone. Texts the operator sent reach SQL only as bound
// parameters (SaveRecord) or as literals quoted here; column and table names are fixed. Each
// function is one statement or one SaveRecord (each a transaction of its own).

// A PostLog row; the columns in table order.
struct PostLogRow {
    QString torrentPath;
    QString contentPath;
    QString published;  // "1" published, "0" not yet, "-1" sent but not confirmed
    QString added;      // "YYYY-MM-DD HH:MM:SS.sss", local time
    QString boardId;
    QString site;
};

enum class PublishedFilter { kAll, kPublished, kUnpublished };
// kAdded is the order the rows were written in: the database stamps 添加时间 when it inserts a
// row, so that order is the time's, and it is the table's own key, which needs no sorting.
enum class PostLogSort { kAdded, kTorrentPath, kContentPath, kPublished, kBoardId, kSite };

struct PostLogQuery {
    PublishedFilter published = PublishedFilter::kAll;
    QString site;  // exact domain; empty: every site
    QString text;  // in the content path or the torrent path; empty: any
    PostLogSort sort = PostLogSort::kAdded;
    bool descending = true;
    int limit = 50;
    int offset = 0;
};

struct PostLogPage {
    qint64 total = 0;  // rows that pass the filters
    QList<PostLogRow> rows;
};

PostLogPage SelectPostLogPage(const PostLogQuery& query);
// Every row of the `releases` content paths written last, newest release first.
QList<PostLogRow> SelectLatestReleaseRows(int releases);
std::optional<PostLogRow> FindPostLogRow(const QString& contentPath, const QString& site);
// False when the database refused (it has shown why).
bool DeletePostLogRow(const QString& contentPath, const QString& site);

// The global settings row as stored: lists joined by "|".
struct GlobalsetRow {
    bool exists = false;
    QString torrentDir;
    QString copyToDir;
    QString promoDir;
    QString trackers;
    QString nodes;
    QString triggerTypes;
    QString sites;  // site records joined by "|", passwords protected
};
GlobalsetRow ReadGlobalsetRow();
// Overwrites the row (writes one when there is none).
bool WriteGlobalsetRow(const GlobalsetRow& row);

QList<MonitoredFolderFields> ReadMonitoredFolderRows();
// Inserts, or replaces the row whose folder is `replacing` (exact text).
bool SaveMonitoredFolderRow(const MonitoredFolderFields& row, const QString& replacing);
bool DeleteMonitoredFolderRow(const QString& folder);

struct FeatureStringRow {
    QString feature;
    QString iniPath;
};
QList<FeatureStringRow> ReadFeatureStringRows();
bool SaveFeatureStringRow(const FeatureStringRow& row, const QString& replacing);
bool DeleteFeatureStringRow(const QString& feature);
