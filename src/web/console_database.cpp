#include "web/console_database.h"

#include "data/database.h"
#include "data/table_names.h"

#include <QSet>

namespace {
const QString kTorrentPath = QStringLiteral("种子路径");
const QString kContentPath = QStringLiteral("文件路径");
const QString kPublished = QStringLiteral("已发布");
const QString kBoardId = QStringLiteral("CID");
const QString kSite = QStringLiteral("网站");

const QStringList kGlobalsetColumns = {QStringLiteral("种子自动存放目录"),
                                       QStringLiteral("BT文件存放目录"),
                                       QStringLiteral("宣传文件存放目录"),
                                       QStringLiteral("Tracker"),
                                       QStringLiteral("Node"),
                                       QStringLiteral("触发做种的文件类型"),
                                       QStringLiteral("网站信息")};
const QStringList kSeedDirInfColumns = {
    QStringLiteral("待监控文件夹"), QStringLiteral("拷贝另存路径"), QStringLiteral("过滤字符"),
    QStringLiteral("自动上传CID"), QStringLiteral("复制另存模式")};
const QStringList kIntroductionColumns = {QStringLiteral("特征字符串"), kContentPath};

// Rows of the newest content paths are read in batches this large until enough paths are seen.
constexpr int kLatestBatch = 1000;

TextRowList Select(const QString& statement) { return SelectRows(statement); }

// A text as an SQL literal: the quotes doubled, so the text can only ever be a value. Callers pass
// no NUL (the API refuses it), which could end the statement inside the literal.
QString Literal(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// `column` equals `value`; an empty value also matches NULL, which reads back as empty text.
QString Equals(const QString& column, const QString& value) {
    if (value.isEmpty()) return QStringLiteral("(%1='' or %1 is null)").arg(QuoteName(column));
    return QuoteName(column) + QLatin1Char('=') + Literal(value);
}

// `column` contains `text` (ASCII letters in any case), with LIKE's wildcards taken literally.
QString Contains(const QString& column, const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QStringLiteral("%1 like %2 escape '\\'")
        .arg(QuoteName(column), Literal(QLatin1Char('%') + escaped + QLatin1Char('%')));
}

QString SortExpression(PostLogSort sort) {
    switch (sort) {
        case PostLogSort::kTorrentPath:
            return QuoteName(kTorrentPath);
        case PostLogSort::kContentPath:
            return QuoteName(kContentPath);
        case PostLogSort::kPublished:
            return QStringLiteral("cast(%1 as integer)").arg(QuoteName(kPublished));
        case PostLogSort::kBoardId:
            return QStringLiteral("cast(%1 as integer)").arg(QuoteName(kBoardId));
        case PostLogSort::kSite:
            return QuoteName(kSite);
        case PostLogSort::kAdded:
            break;
    }
    return QStringLiteral("rowid");
}

QString WhereClause(const PostLogQuery& query) {
    QStringList terms;
    if (query.published == PublishedFilter::kPublished)
        terms.append(QuoteName(kPublished) + QStringLiteral("='1'"));
    if (query.published == PublishedFilter::kUnpublished)
        terms.append(QStringLiteral("%1 is not '1'").arg(QuoteName(kPublished)));
    if (!query.site.isEmpty()) terms.append(Equals(kSite, query.site));
    if (!query.text.isEmpty())
        terms.append(
            QStringLiteral("(%1 or %2)")
                .arg(Contains(kContentPath, query.text), Contains(kTorrentPath, query.text)));
    return terms.isEmpty() ? QString()
                           : QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
}

PostLogRow PostLogRowOf(const TextRow& row) {
    return {row.value(0), row.value(1), row.value(2), row.value(3), row.value(4), row.value(5)};
}

QList<PostLogRow> PostLogRowsOf(const TextRowList& rows) {
    QList<PostLogRow> result;
    result.reserve(rows.size());
    for (const TextRow& row : rows) result.append(PostLogRowOf(row));
    return result;
}

QString PostLogKey(const QString& contentPath, const QString& site) {
    return Equals(kContentPath, contentPath) + QStringLiteral(" and ") + Equals(kSite, site);
}

bool Delete(const QString& table, const QString& column, const QString& value) {
    // SaveRecord leaves an empty key out of its condition, which would select every row.
    if (value.isEmpty()) return false;
    const FieldPairList keys = {{column, value}};
    return SaveRecord({}, table, &keys, 1) == 1;
}

bool Save(const QString& table, const QStringList& columns, const QStringList& values,
          const QString& replacing) {
    const FieldPairList pairs = MakeFieldPairs(columns, values);
    if (replacing.isEmpty()) return SaveRecord(pairs, table, nullptr, 0) == 1;
    const FieldPairList keys = {{columns.first(), replacing}};
    return SaveRecord(pairs, table, &keys, 0) == 1;
}
}  // namespace

PostLogPage SelectPostLogPage(const PostLogQuery& query) {
    // Joined by concatenation, not by a chain of arg(): a later arg() would look for its marker
    // inside the operator's text as well.
    const QString from = QStringLiteral(" from ") + QuoteName(kPostLogTable) + WhereClause(query);
    const QString direction = query.descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    // A text filter usually leaves few rows, which are sorted sooner than an index is walked
    // through the whole table to find them in order; "+" keeps SQLite from walking the index.
    const QString sortKey =
        (query.text.isEmpty() || query.sort == PostLogSort::kAdded ? QString()
                                                                   : QStringLiteral("+")) +
        SortExpression(query.sort);
    // rowid breaks ties, so that pages neither overlap nor skip rows of equal sort keys.
    QString order = QStringLiteral(" order by ") + sortKey + direction;
    if (query.sort != PostLogSort::kAdded) order += QStringLiteral(", rowid") + direction;
    PostLogPage page;
    page.rows = PostLogRowsOf(Select(QStringLiteral("select *") + from + order +
                                     QStringLiteral(" limit ") + QString::number(query.limit) +
                                     QStringLiteral(" offset ") + QString::number(query.offset)));
    // A page that is not full is the last one, and the total follows from it; only otherwise
    // are the rows counted, in a pass of its own.
    const qsizetype read = page.rows.size();
    if (read < query.limit && (read > 0 || query.offset == 0))
        page.total = query.offset + read;
    else
        page.total =
            Select(QStringLiteral("select count(*)") + from).value(0).value(0).toLongLong();
    return page;
}

QList<PostLogRow> SelectLatestReleaseRows(int releases) {
    // rowid follows the order rows were written in and is the table's own key, so the newest rows
    // are found without sorting the whole table by the time column.
    QStringList paths;
    QSet<QString> seen;
    for (int offset = 0; paths.size() < releases; offset += kLatestBatch) {
        const TextRowList batch =
            Select(QStringLiteral("select %1 from %2 order by rowid desc limit %3 offset %4")
                       .arg(QuoteName(kContentPath), QuoteName(kPostLogTable))
                       .arg(kLatestBatch)
                       .arg(offset));
        for (const TextRow& row : batch) {
            const QString path = row.value(0);
            if (seen.contains(path)) continue;
            seen.insert(path);
            paths.append(path);
            if (paths.size() == releases) break;
        }
        if (batch.size() < kLatestBatch) break;
    }
    if (paths.isEmpty()) return {};
    QStringList literals;
    for (const QString& path : paths) literals.append(Literal(path));
    const QList<PostLogRow> rows =
        PostLogRowsOf(Select(QStringLiteral("select * from %1 where %2 in (%3) order by rowid desc")
                                 .arg(QuoteName(kPostLogTable), QuoteName(kContentPath),
                                      literals.join(QLatin1Char(',')))));
    // Grouped by release in the order the releases were found.
    QList<PostLogRow> ordered;
    ordered.reserve(rows.size());
    for (const QString& path : paths) {
        for (const PostLogRow& row : rows) {
            if (row.contentPath == path) ordered.append(row);
        }
    }
    return ordered;
}

std::optional<PostLogRow> FindPostLogRow(const QString& contentPath, const QString& site) {
    const TextRowList rows =
        Select(QStringLiteral("select * from %1 where %2 limit 1")
                   .arg(QuoteName(kPostLogTable), PostLogKey(contentPath, site)));
    if (rows.isEmpty()) return std::nullopt;
    return PostLogRowOf(rows.first());
}

bool DeletePostLogRow(const QString& contentPath, const QString& site) {
    // DeleteSelected removes exactly the rows its select finds; an empty key matches only empty
    // cells there, where SaveRecord would drop it from the condition.
    return DeleteSelected(QStringLiteral("select * from %1 where %2")
                              .arg(QuoteName(kPostLogTable), PostLogKey(contentPath, site))) == 1;
}

GlobalsetRow ReadGlobalsetRow() {
    const TextRowList rows =
        Select(QStringLiteral("select * from %1").arg(QuoteName(kGlobalsetTable)));
    if (rows.isEmpty()) return {};
    const TextRow& row = rows.first();
    return {true,         row.value(0), row.value(1), row.value(2),
            row.value(3), row.value(4), row.value(5), row.value(6)};
}

bool WriteGlobalsetRow(const GlobalsetRow& row) {
    // The folder comes first: a failed save's message names the first column and its value, and
    // the site column is best kept out of messages.
    const QStringList values = {row.torrentDir, row.copyToDir,    row.promoDir, row.trackers,
                                row.nodes,      row.triggerTypes, row.sites};
    const FieldPairList everyRow;  // the table holds one row: it is overwritten, or inserted
    return SaveRecord(MakeFieldPairs(kGlobalsetColumns, values), kGlobalsetTable, &everyRow, 0) ==
           1;
}

QList<MonitoredFolderFields> ReadMonitoredFolderRows() {
    QList<MonitoredFolderFields> folders;
    for (const TextRow& row :
         Select(QStringLiteral("select * from %1").arg(QuoteName(kSeedDirInfTable))))
        folders.append({row.value(0), row.value(1), row.value(2), row.value(3), row.value(4)});
    return folders;
}

bool SaveMonitoredFolderRow(const MonitoredFolderFields& row, const QString& replacing) {
    return Save(kSeedDirInfTable, kSeedDirInfColumns,
                {row.folder, row.copyToPath, row.filter, row.boardId, row.copyMode}, replacing);
}

bool DeleteMonitoredFolderRow(const QString& folder) {
    return Delete(kSeedDirInfTable, kSeedDirInfColumns.first(), folder);
}

QList<FeatureStringRow> ReadFeatureStringRows() {
    QList<FeatureStringRow> features;
    for (const TextRow& row :
         Select(QStringLiteral("select * from %1").arg(QuoteName(kIntroductionTable))))
        features.append({row.value(0), row.value(1)});
    return features;
}

bool SaveFeatureStringRow(const FeatureStringRow& row, const QString& replacing) {
    return Save(kIntroductionTable, kIntroductionColumns, {row.feature, row.iniPath}, replacing);
}

bool DeleteFeatureStringRow(const QString& feature) {
    return Delete(kIntroductionTable, kIntroductionColumns.first(), feature);
}
