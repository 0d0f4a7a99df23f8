/*
 * Publishes one release on one site. PostToSite holds the domain's lock from the registry for the
 * whole attempt, and logs how long it waited for the lock and how long it held it. RunAttempt
 * reads the torrent's facts, fills a SiteAttempt, opens a session and connection, detects the
 * charset and logs in. PostBySiteType then picks the posting step by the site's type, and the
 * result is narrowed to 1, 0 or -1.
 */
#include "publish/post_to_site.h"

#include "publish/torrent_facts.h"
#include "publish/publish_settings.h"
#include "publish/site_attempt.h"
#include "publish/site_charset.h"
#include "publish/site_login.h"
#include "publish/site_types.h"
#include "support/log_writer.h"
#include "support/split_text.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Logged as whole milliseconds; any fraction is dropped.
QString Milliseconds(Clock::duration elapsed) {
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int PostBySiteType(SiteAttempt& attempt) {
    switch (attempt.site.siteType) {
    case 1:
        return PostToTorrentSite(attempt);
    case 2:
        return PostToBtMaster(attempt);
    case 3:
        return PostToDiscuz(attempt);
    case 4:
        return UploadToTracker(attempt);
    default:
        return 1;  // a site without a posting step: the login was all there was to do
    }
}

// Everything of the attempt after the lock is taken; the attempt's buffers and session are gone
// when it returns.
int RunAttempt(const PostContext& context, const SiteRecord& site, const QString& title,
               int boardId, const QString& torrentPath, const PostSettings* postSettings, int port) {
    TorrentFacts facts;
    if (!LoadTorrentFacts(torrentPath, facts)) {
        LogLine(QStringLiteral("读取种子文件失败：") + torrentPath);
        return 0;
    }
    // Held by unique_ptr, so its session, connection and buffers are freed on every return, the
    // early failure returns included.
    auto attempt = std::make_unique<SiteAttempt>();
    attempt->site = site;
    attempt->title = title;
    attempt->boardId = boardId;
    attempt->torrentPath = torrentPath;
    // Set when no fields of the release's own were given and the latest prepared record is used
    // instead.
    attempt->sharedPostSettings = postSettings == nullptr;
    attempt->postSettings = postSettings ? *postSettings : context.latestPostSettings.Get();
    attempt->latestPostSettings = &context.latestPostSettings;
    attempt->sites = &context.sites;
    attempt->magnetLink = facts.magnetLink;
    attempt->torrentName = facts.name;
    attempt->totalSize = facts.totalSize;
    attempt->port = port;

    // The session gets the run's stop token, and its timeouts are read from tesspar.ini at each
    // attempt.
    attempt->session = std::make_unique<HttpSession>(ReadHttpTimeouts(), context.stop);
    attempt->charsetMode = context.sites.CharsetMode(site.domain);
    SplitSiteDomain(site.domain, attempt->host, attempt->prefix);
    attempt->connection = OpenHttpConnection(*attempt->session, attempt->host, port);
    if (!attempt->connection) {
        LogLine(QStringLiteral("打开网站失败！"));
        return 0;
    }
    attempt->path = attempt->prefix;
    attempt->headers = kFormHeaders;
    if (!DetectCharsetAndLogIn(*attempt)) return 0;

    // Set back to the prefix so posting starts from the site's base path, whatever path the
    // charset and login steps left.
    attempt->path = attempt->prefix;
    const int result = PostBySiteType(*attempt);
    // Any other value from a posting step becomes 0, so callers only see 1, 0 or -1.
    return result == 1 || result == -1 ? result : 0;
}

}  // namespace

void SplitSiteDomain(const QString& domain, QString& host, QString& prefix) {
    QString right;
    const int hasSegment = SplitAtLast(domain, QStringLiteral("/"), host, right);
    // The prefix gets its leading "/" only when SplitAtLast reports a split; otherwise it is
    // empty.
    prefix = hasSegment ? QStringLiteral("/") + right : QString();
}

int PostToSite(const PostContext& context, const SiteRecord& site, const QString& title,
               int boardId, const QString& torrentPath, const PostSettings* postSettings, int port) {
    std::mutex& siteLock = context.sites.Lock(site.domain);
    const Clock::time_point waitStart = Clock::now();
    // Blocks until no other attempt on this domain holds the lock, which serialises posts per
    // domain; the unique_lock releases it on every way out, exceptions included.
    std::unique_lock hold(siteLock);
    const Clock::time_point holdStart = Clock::now();
    LogLine(QStringLiteral("waitforsingle ") + Milliseconds(holdStart - waitStart));

    // The wait is logged before the attempt and the hold time after it.
    const int result = RunAttempt(context, site, title, boardId, torrentPath, postSettings, port);

    LogLine(QStringLiteral("setevent ") + Milliseconds(Clock::now() - holdStart));
    return result;
}
