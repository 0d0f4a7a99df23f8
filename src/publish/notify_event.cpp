/*
 * Turns notify events into the JSON body, title, text and priority that senders use.
 * ComposeNotifyMessage takes a batch and takes the title and priority from the first event's kind.
 * It renders each event as a text paragraph through EventText, and builds the JSON either from the
 * single event's document or from a wrapper that holds every event's document. NotifyKindName and
 * SiteResultName supply the fixed lowercase names that appear in both the JSON and the text.
 */
#include "publish/notify_event.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Converted to UTC first, so the JSON time does not depend on the machine's time zone.
QString TimeText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODate); }

QJsonObject EventDocument(const NotifyEvent& event) {
    QJsonArray sites;
    for (const SiteOutcome& site : event.sites) {
        sites.append(QJsonObject{{QStringLiteral("site"), site.site},
                                 {QStringLiteral("result"), SiteResultName(site.result)},
                                 {QStringLiteral("message"), site.message}});
    }
    return QJsonObject{{QStringLiteral("kind"), NotifyKindName(event.kind)},
                       {QStringLiteral("time"), TimeText(event.time)},
                       {QStringLiteral("release"), event.release},
                       {QStringLiteral("sites"), sites},
                       {QStringLiteral("message"), event.message}};
}

// The first line holds the UTC time with seconds, the kind name with hyphens turned into spaces,
// and ": release" when there is a release. Each site follows on its own line, indented two spaces,
// with its message in parentheses when it has one, and the event's message comes last on a line of
// its own. Example: kItemFailed with release "r" and no sites reads "<time> UTC item failed: r".
QString EventText(const NotifyEvent& event) {
    QString text = event.time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")) +
                   QLatin1Char(' ') +
                   QString(NotifyKindName(event.kind)).replace(QLatin1Char('-'), QLatin1Char(' '));
    // Program and folder events have no release, so their first line ends without a colon.
    if (!event.release.isEmpty()) text += QStringLiteral(": ") + event.release;
    for (const SiteOutcome& site : event.sites) {
        text +=
            QStringLiteral("\n  ") + site.site + QStringLiteral(": ") + SiteResultName(site.result);
        if (!site.message.isEmpty()) text += QStringLiteral(" (") + site.message + QLatin1Char(')');
    }
    if (!event.message.isEmpty()) text += QLatin1Char('\n') + event.message;
    return text;
}

// What needs the operator gets a higher ntfy priority than what only informs.
int Priority(NotifyKind kind) {
    // Values are on ntfy's 1 to 5 scale: 4 for kinds that need the operator, 2 for start and stop,
    // and 3 for the rest, which break out of the switch. A value outside the enum also gets 3.
    switch (kind) {
        case NotifyKind::kSiteStillFailing:
        case NotifyKind::kSeedingNotConfirmed:
        case NotifyKind::kWatchedFolderLost:
        case NotifyKind::kItemFailed:
            return 4;
        case NotifyKind::kProgramStarted:
        case NotifyKind::kProgramStopped:
            return 2;
        case NotifyKind::kReleasePublished:
        case NotifyKind::kWatchedFolderBack:
            break;
    }
    return 3;
}

}  // namespace

// Names are lowercase with hyphens; the text and the title swap the hyphens for spaces. A value
// outside the enum gives "unknown".
QString NotifyKindName(NotifyKind kind) {
    switch (kind) {
        case NotifyKind::kReleasePublished:
            return QStringLiteral("release-published");
        case NotifyKind::kSiteStillFailing:
            return QStringLiteral("site-still-failing");
        case NotifyKind::kSeedingNotConfirmed:
            return QStringLiteral("seeding-not-confirmed");
        case NotifyKind::kWatchedFolderLost:
            return QStringLiteral("watched-folder-lost");
        case NotifyKind::kWatchedFolderBack:
            return QStringLiteral("watched-folder-back");
        case NotifyKind::kItemFailed:
            return QStringLiteral("item-failed");
        case NotifyKind::kProgramStarted:
            return QStringLiteral("program-started");
        case NotifyKind::kProgramStopped:
            return QStringLiteral("program-stopped");
    }
    return QStringLiteral("unknown");
}

// kFailed and any value outside the enum both give "failed".
QString SiteResultName(SiteOutcome::Result result) {
    switch (result) {
        case SiteOutcome::Result::kPublished:
            return QStringLiteral("published");
        case SiteOutcome::Result::kUnconfirmed:
            return QStringLiteral("unconfirmed");
        case SiteOutcome::Result::kFailed:
            break;
    }
    return QStringLiteral("failed");
}

NotifyMessage ComposeNotifyMessage(const QList<NotifyEvent>& batch) {
    NotifyMessage message;
    // An empty batch gives the default message: empty json, title and text, and priority 3.
    if (batch.isEmpty()) return message;
    const NotifyEvent& first = batch.first();
    const QString kindWords =
        QString(NotifyKindName(first.kind)).replace(QLatin1Char('-'), QLatin1Char(' '));
    // Only the first event decides title and priority, which relies on the batch being of one
    // kind.
    message.priority = Priority(first.kind);
    message.title = QStringLiteral("Tesspar: ") + kindWords;
    QStringList paragraphs;
    for (const NotifyEvent& event : batch) paragraphs.append(EventText(event));
    message.text = paragraphs.join(QStringLiteral("\n\n"));
    // A single event keeps the title without a count and uses its own document as the body.
    if (batch.size() == 1) {
        message.json = QJsonDocument(EventDocument(first)).toJson(QJsonDocument::Compact);
        return message;
    }
    // Example: three release-published events give the title "Tesspar: release published (3)" and
    // the JSON message "3 events: release published", with the time of the first event.
    message.title += QStringLiteral(" (%1)").arg(batch.size());
    QJsonArray events;
    for (const NotifyEvent& event : batch) events.append(EventDocument(event));
    message.json =
        QJsonDocument(
            QJsonObject{{QStringLiteral("kind"), NotifyKindName(first.kind)},
                        {QStringLiteral("time"), TimeText(first.time)},
                        {QStringLiteral("count"), static_cast<int>(batch.size())},
                        {QStringLiteral("message"),
                         QStringLiteral("%1 events: %2").arg(batch.size()).arg(kindWords)},
                        {QStringLiteral("events"), events}})
            .toJson(QJsonDocument::Compact);
    return message;
}
