/*
 * Serves magnet.log to the web console in two modes: the last N lines, or a poll for what was
 * written after a byte offset that an earlier answer gave as "next". QueryFields checks the
 * parameters, and its first error becomes a 400 answer. ReadLogTail does the reading.
 */
#include "web/magnet_log_endpoint.h"

#include "support/program_path.h"
#include "web/api_answer.h"
#include "web/log_tail.h"
#include "web/query_fields.h"

#include <QJsonArray>

namespace {
constexpr int kDefaultLines = 200;
constexpr int kMostLines = 5000;
}  // namespace

ConsoleResponse GetMagnetLog(const ApiCall& call) {
    QueryFields query(call.request, {QStringLiteral("since"), QStringLiteral("lines")});
    // Polling is chosen by the mere presence of "since", before its value is checked.
    const bool polling = query.Text(QStringLiteral("since")).has_value();
    if (polling && query.Text(QStringLiteral("lines")))
        query.Fail(QStringLiteral("give either \"since\" or \"lines\", not both"));
    const std::optional<qint64> since =
        query.Integer(QStringLiteral("since"), 0, std::numeric_limits<qint64>::max(), 0);
    const std::optional<qint64> lines =
        query.Integer(QStringLiteral("lines"), 1, kMostLines, kDefaultLines);
    // Offsets handed out are always even: the log is written in two-byte units.
    if (query.Ok() && *since % 2 != 0)
        query.Fail(QStringLiteral("parameter \"since\" must be an offset an earlier answer gave"));
    if (!query.Ok()) return ErrorAnswer(400, query.Error());

    // ReadLogTail gets an offset only when polling. In tail mode it gets nullopt and the line
    // count.
    const LogTail tail = ReadLogTail(ResolveProgramPath(QStringLiteral("magnet.log")),
                                     polling ? std::optional<qint64>(*since) : std::nullopt,
                                     static_cast<int>(*lines));
    return JsonAnswer(QJsonObject{{QStringLiteral("exists"), tail.exists},
                                  {QStringLiteral("lines"), QJsonArray::fromStringList(tail.lines)},
                                  {QStringLiteral("next"), static_cast<double>(tail.next)},
                                  {QStringLiteral("restarted"), tail.restarted}});
}
