/*
 * Serves the publication log. GetLog turns query parameters into a PostLogQuery and returns one
 * page as JSON. PublishLogRows and DeleteLogRows share RowKeys, which reads a body naming rows by
 * content path and site. Each named row is looked up again before anything is done to it, so a row
 * that is gone or not in state "0" goes under skipped with a reason instead of failing the whole
 * request. Publishing hands the rows that remain to the host in one call; deleting goes row by
 * row, and both write one summary log line.
 */
#include "web/log_endpoints.h"

#include "support/leading_int.h"
#include "support/log_writer.h"
#include "web/api_answer.h"
#include "web/console_database.h"
#include "web/json_fields.h"
#include "web/query_fields.h"

#include <QJsonArray>

namespace {
// A PostLog row is named by content path plus site, the pair that FindPostLogRow and
// DeletePostLogRow take.
struct RowKey {
    QString contentPath;
    QString site;
};

// kSortNames and kSorts are parallel: the name at index i selects the sort at index i, so the two
// must change together.
const QStringList kSortNames = {QStringLiteral("added"),       QStringLiteral("torrentPath"),
                                QStringLiteral("contentPath"), QStringLiteral("published"),
                                QStringLiteral("boardId"),     QStringLiteral("site")};
const PostLogSort kSorts[] = {PostLogSort::kAdded,       PostLogSort::kTorrentPath,
                              PostLogSort::kContentPath, PostLogSort::kPublished,
                              PostLogSort::kBoardId,     PostLogSort::kSite};

QJsonObject RowJson(const PostLogRow& row) {
    return QJsonObject{{QStringLiteral("torrentPath"), row.torrentPath},
                       {QStringLiteral("contentPath"), row.contentPath},
                       {QStringLiteral("published"), row.published},
                       {QStringLiteral("added"), row.added},
                       {QStringLiteral("boardId"), LeadingInt(row.boardId)},
                       {QStringLiteral("site"), row.site}};
}

QJsonObject KeyJson(const RowKey& key, const QString& reason) {
    return QJsonObject{{QStringLiteral("contentPath"), key.contentPath},
                       {QStringLiteral("site"), key.site},
                       {QStringLiteral("reason"), reason}};
}

// The rows a publish or delete request names; nullopt (and `error`) when the body is wrong.
std::optional<QList<RowKey>> RowKeys(const QByteArray& body, QString& error) {
    JsonFields fields = JsonFields::FromBody(body, {QStringLiteral("rows")});
    // rows is nullopt when the field is missing or is not a list, which fails fields; the size
    // check and the loop both test that first, so *rows is never read when it is empty.
    const std::optional<QJsonArray> rows = fields.Array(QStringLiteral("rows"));
    if (rows && (rows->isEmpty() || rows->size() > kMostLogRows))
        fields.Fail(QStringLiteral("\"rows\" must name 1 to %1 rows").arg(kMostLogRows));
    QList<RowKey> keys;
    for (qsizetype i = 0; fields.Ok() && i < rows->size(); ++i) {
        const QString where = QStringLiteral("rows[%1]").arg(i);
        if (!rows->at(i).isObject()) {
            fields.Fail(QStringLiteral("%1 must be an object").arg(where));
            break;
        }
        // Each row gets its own reader with where set to "rows[i]", so messages read like: field
        // "site" of rows[2] is missing. Its error is copied into the outer reader, which ends the
        // loop.
        JsonFields row(rows->at(i).toObject(),
                       {QStringLiteral("contentPath"), QStringLiteral("site")}, where);
        const std::optional<QString> contentPath = row.Text(QStringLiteral("contentPath"));
        const std::optional<QString> site = row.Text(QStringLiteral("site"));
        if (!row.Ok()) fields.Fail(row.Error());
        // Both optionals are dereferenced only when fields is still Ok, because a failed row has
        // already failed fields.
        if (fields.Ok()) keys.append({*contentPath, *site});
    }
    if (!fields.Ok()) {
        error = fields.Error();
        return std::nullopt;
    }
    return keys;
}
}  // namespace

ConsoleResponse GetLog(const ApiCall& call) {
    QueryFields query(call.request,
                      {QStringLiteral("published"), QStringLiteral("site"), QStringLiteral("text"),
                       QStringLiteral("sort"), QStringLiteral("order"), QStringLiteral("limit"),
                       QStringLiteral("offset")});
    const std::optional<QString> published = query.Choice(
        QStringLiteral("published"),
        {QStringLiteral("all"), QStringLiteral("published"), QStringLiteral("unpublished")});
    const std::optional<QString> sort = query.Choice(QStringLiteral("sort"), kSortNames);
    const std::optional<QString> order =
        query.Choice(QStringLiteral("order"), {QStringLiteral("desc"), QStringLiteral("asc")});
    // limit is held to 1 through kMostLogRows and offset to 0 through the int range, so the casts
    // to int below keep the value.
    const std::optional<qint64> limit = query.Integer(QStringLiteral("limit"), 1, kMostLogRows, 50);
    const std::optional<qint64> offset =
        query.Integer(QStringLiteral("offset"), 0, std::numeric_limits<int>::max(), 0);
    // A bad parameter answers 400 before the database is touched.
    if (!query.Ok()) return ErrorAnswer(400, query.Error());

    PostLogQuery filter;
    // Any value other than "published" and "unpublished", that is "all", sets no filter on the
    // published state.
    filter.published = *published == QLatin1String("published")     ? PublishedFilter::kPublished
                       : *published == QLatin1String("unpublished") ? PublishedFilter::kUnpublished
                                                                    : PublishedFilter::kAll;
    filter.site = query.Text(QStringLiteral("site")).value_or(QString());
    filter.text = query.Text(QStringLiteral("text")).value_or(QString());
    // This relies on sort being one of kSortNames, so that indexOf gives a valid index into the
    // parallel kSorts.
    filter.sort = kSorts[kSortNames.indexOf(*sort)];
    filter.descending = *order == QLatin1String("desc");
    filter.limit = static_cast<int>(*limit);
    filter.offset = static_cast<int>(*offset);
    const PostLogPage page = SelectPostLogPage(filter);

    QJsonArray rows;
    for (const PostLogRow& row : page.rows) rows.append(RowJson(row));
    // total counts every row that passes the filters, not just this page, so the client can page
    // with offset and limit.
    return JsonAnswer(QJsonObject{{QStringLiteral("total"), static_cast<double>(page.total)},
                                  {QStringLiteral("offset"), filter.offset},
                                  {QStringLiteral("limit"), filter.limit},
                                  {QStringLiteral("rows"), rows}});
}

ConsoleResponse PublishLogRows(const ApiCall& call) {
    QString error;
    const std::optional<QList<RowKey>> keys = RowKeys(call.request.body, error);
    if (!keys) return ErrorAnswer(400, error);
    QList<PublishRequest> requests;
    QJsonArray skipped;
    for (const RowKey& key : *keys) {
        const std::optional<PostLogRow> row = FindPostLogRow(key.contentPath, key.site);
        if (!row) {
            skipped.append(KeyJson(key, QStringLiteral("no such row")));
        } else if (row->published != QLatin1String("0")) {
            // As the retry passes do: "1" is published and "-1" was sent, possibly posted.
            skipped.append(KeyJson(key, QStringLiteral("published state is not 0")));
        } else {
            // The stored boardId text goes to publishing as the integer LeadingInt reads from it.
            requests.append(
                {row->torrentPath, row->contentPath, LeadingInt(row->boardId), row->site});
        }
    }
    // PublishNow is not called when no row qualifies. queued can be lower than requested when the
    // host refuses rows, for example when the site is not configured or the row is already being
    // published.
    const int queued = requests.isEmpty() ? 0 : call.host.PublishNow(requests);
    LogLine(QStringLiteral("web console: %1 log rows handed to publishing, %2 taken")
                .arg(requests.size())
                .arg(queued));
    return JsonAnswer(QJsonObject{{QStringLiteral("requested"), static_cast<int>(requests.size())},
                                  {QStringLiteral("queued"), queued},
                                  {QStringLiteral("skipped"), skipped}});
}

ConsoleResponse DeleteLogRows(const ApiCall& call) {
    QString error;
    const std::optional<QList<RowKey>> keys = RowKeys(call.request.body, error);
    if (!keys) return ErrorAnswer(400, error);
    int deleted = 0;
    QJsonArray skipped;
    for (const RowKey& key : *keys) {
        // The row is looked up first, so a missing row is reported apart from one the database
        // refused to delete.
        if (!FindPostLogRow(key.contentPath, key.site)) {
            skipped.append(KeyJson(key, QStringLiteral("no such row")));
        } else if (DeletePostLogRow(key.contentPath, key.site)) {
            ++deleted;
        } else {
            skipped.append(KeyJson(key, QStringLiteral("the database refused")));
        }
    }
    // Only the count is logged; the paths and sites from the request stay out of the log line.
    LogLine(QStringLiteral("web console: %1 log rows deleted").arg(deleted));
    return JsonAnswer(
        QJsonObject{{QStringLiteral("deleted"), deleted}, {QStringLiteral("skipped"), skipped}});
}
