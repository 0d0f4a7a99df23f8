#pragma once

// What Tesspar tells its operator about, and how one event or a batch of one kind reads.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

enum class NotifyKind {
    kReleasePublished,     // a release went to every site; each site's result
    kSiteStillFailing,     // a site failed the run's last retry
    kSeedingNotConfirmed,  // the seeding client never reported the release seeding
    kWatchedFolderLost,
    kWatchedFolderBack,
    kItemFailed,  // an item ended by an error (no space, damaged archive, vanished)
    kProgramStarted,
    kProgramStopped,
};

// One site's result for a release.
struct SiteOutcome {
    enum class Result { kPublished, kUnconfirmed, kFailed };
    QString site;  // the site's domain
    Result result = Result::kFailed;
    QString message;  // why, when it failed
};

struct NotifyEvent {
    NotifyKind kind = NotifyKind::kProgramStarted;
    QDateTime time;   // when it happened; Notifier::Notify sets it when it is not valid
    QString release;  // the release's name or path; empty for program and folder events
    QList<SiteOutcome> sites;
    QString message;  // one line for a person
};

// "release-published", "site-still-failing", "seeding-not-confirmed", "watched-folder-lost",
// "watched-folder-back", "item-failed", "program-started", "program-stopped".
QString NotifyKindName(NotifyKind kind);
// "published", "unconfirmed", "failed".
QString SiteResultName(SiteOutcome::Result result);

// One message for the events of one batch (all of one kind, oldest first).
struct NotifyMessage {
    QByteArray json;   // a webhook's body
    QString title;     // ASCII, so it can stand in a header: "Tesspar: release published (3)"
    QString text;      // the body of a push or e-mail: one paragraph per event
    int priority = 3;  // ntfy's 1 (min) to 5 (max)
};

// A batch of one event is that event's JSON document: {"kind", "time" (ISO 8601, UTC), "release",
// "sites": [{"site", "result", "message"}], "message"}. A batch of several is
// {"kind", "time" (of the first), "count", "message", "events": [the documents]}.
NotifyMessage ComposeNotifyMessage(const QList<NotifyEvent>& batch);
