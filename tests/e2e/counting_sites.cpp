#include "counting_sites.h"

namespace {

// A held post gives up waiting after this long, so that a test that fails early cannot leave
// the server's threads blocked.
constexpr auto kLongestHold = std::chrono::seconds(60);

// "/name/…" → "name".
QString SiteOf(const QByteArray& target) {
    const QByteArray path = target.mid(1);
    return QString::fromUtf8(path.left(path.indexOf('/')));
}

}  // namespace

QString PostTitle(const QByteArray& body) {
    static const QByteArray kPart = "name=\"topic_title\"\r\n\r\n";
    const qsizetype start = body.indexOf(kPart);
    if (start < 0) return {};
    const qsizetype from = start + kPart.size();
    const qsizetype end = body.indexOf("\r\n", from);
    return QString::fromUtf8(body.mid(from, end < 0 ? -1 : end - from));
}

HttpTestServer::Handler CountingSites::Handler() {
    return [this](const TestRequest& request) { return Answer(request); };
}

TestResponse CountingSites::Answer(const TestRequest& request) {
    const QString site = SiteOf(request.target);
    const bool post = request.target.endsWith("/do.php?op=post");
    TestResponse response = TestResponse::With(200, "ok");
    std::unique_lock lock(lock_);
    response.delayMs = delays_.value(site);
    if (!post) return response;
    // Noted at once, so that a test sees a held post; not answered until it is let go.
    const qsizetype index = posts_.size();
    posts_.append({site, PostTitle(request.body), Clock::now(), Clock::time_point::max()});
    const bool held = holding_ && held_ == site;
    if (held) {
        ++waiting_;
        released_.wait_for(lock, kLongestHold, [this] { return !holding_; });
    }
    // The server sends the answer after the delay; that is when the site takes the post.
    posts_[index].answered = Clock::now() + std::chrono::milliseconds(response.delayMs);
    if (held) {
        --waiting_;
        released_.notify_all();
    }
    return response;
}

void CountingSites::SetDelay(const QString& site, int ms) {
    std::lock_guard lock(lock_);
    delays_.insert(site, ms);
}

void CountingSites::HoldPosts(const QString& site) {
    std::lock_guard lock(lock_);
    held_ = site;
    holding_ = true;
}

void CountingSites::ReleaseHeld() {
    std::unique_lock lock(lock_);
    holding_ = false;
    released_.notify_all();
    released_.wait_for(lock, kLongestHold, [this] { return waiting_ == 0; });
}

void CountingSites::BeginStopWindow() {
    std::lock_guard lock(lock_);
    windows_.append({Clock::now(), Clock::time_point::max()});
    windowOpen_ = true;
}

void CountingSites::EndStopWindow() {
    std::lock_guard lock(lock_);
    if (windowOpen_) windows_.last().second = Clock::now();
    windowOpen_ = false;
}

bool CountingSites::InsideStopWindow(Clock::time_point when) const {
    // An answer sent just before the stop may still have been on its way to the program's
    // thread (or inside libcurl) when the stop cut the exchange short.
    constexpr auto kInFlight = std::chrono::seconds(1);
    for (const auto& [begin, end] : windows_)
        if (when >= begin - kInFlight && when <= end) return true;
    return false;
}

QList<CountingSites::Post> CountingSites::Posts() const {
    std::lock_guard lock(lock_);
    return posts_;
}

int CountingSites::PostsArrived(const QString& site) const {
    std::lock_guard lock(lock_);
    int count = 0;
    for (const Post& post : posts_) count += post.site == site ? 1 : 0;
    return count;
}

QHash<QString, QHash<QString, CountingSites::Tally>> CountingSites::Tallies() const {
    std::lock_guard lock(lock_);
    QHash<QString, QHash<QString, Tally>> tallies;
    for (const Post& post : posts_) {
        if (post.answered == Clock::time_point::max()) continue;  // still held
        Tally& tally = tallies[post.site][post.title];
        ++(InsideStopWindow(post.answered) ? tally.inside : tally.outside);
    }
    return tallies;
}

CountingSites::Clock::time_point CountingSites::FirstPostOf(const QString& title) const {
    std::lock_guard lock(lock_);
    Clock::time_point first = Clock::time_point::max();
    for (const Post& post : posts_)
        if (post.title == title) first = std::min(first, post.arrived);
    return first;
}

QString CountingSites::Describe(const QString& site, const QString& title) const {
    std::lock_guard lock(lock_);
    const auto ms = [this](Clock::time_point when) {
        return when == Clock::time_point::max()
                   ? QStringLiteral("-")
                   : QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(when - start_).count());
    };
    QStringList parts;
    for (const Post& post : posts_)
        if (post.site == site && post.title == title)
            parts.append(QStringLiteral("post arrived %1 answered %2").arg(ms(post.arrived), ms(post.answered)));
    for (const auto& [begin, end] : windows_)
        parts.append(QStringLiteral("stop window %1 to %2").arg(ms(begin), ms(end)));
    return parts.join(QStringLiteral("; "));
}
