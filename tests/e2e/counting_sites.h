#pragma once

// Type 1 sites on the loopback test server that keep a ledger of the posts they get: which site,
// which release (the post's title), when it came and when it was answered. A run that is stopped
// or killed may leave a post whose answer never reached the program; such a post is made again
// after the restart, and a site cannot tell it from a double post by its arrival alone. So the
// test marks its stop windows (from just before the signal to the next start, and a second
// before that for answers still on their way): a post answered inside one may have been cut
// short by the stop, one answered outside it is a post the program saw through.

#include "common/http_test_server.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

class CountingSites {
public:
    using Clock = std::chrono::steady_clock;

    struct Post {
        QString site;
        QString title;
        Clock::time_point arrived;
        Clock::time_point answered;
    };

    // How the posts to one release on one site went.
    struct Tally {
        int outside = 0;  // answered outside every stop window
        int inside = 0;   // answered while the program was being stopped or was down
    };

    CountingSites() = default;
    ~CountingSites() { ReleaseHeld(); }
    CountingSites(const CountingSites&) = delete;
    CountingSites& operator=(const CountingSites&) = delete;

    // Answers every request with 200: the charset probe, the login and the posts.
    HttpTestServer::Handler Handler();

    // Every request to `site` waits this long before its answer.
    void SetDelay(const QString& site, int ms);
    // The posts to `site` wait until ReleaseHeld (the other requests are answered).
    void HoldPosts(const QString& site);
    // Lets the held posts go and returns once each has been answered.
    void ReleaseHeld();

    void BeginStopWindow();
    void EndStopWindow();

    QList<Post> Posts() const;
    int PostsArrived(const QString& site) const;
    // site → title → tally.
    QHash<QString, QHash<QString, Tally>> Tallies() const;
    // The posts of `title` on `site` and the stop windows, in ms from the ledger's start, for a
    // failing test's report.
    QString Describe(const QString& site, const QString& title) const;
    // When the first post of `title` arrived at any site; Clock::time_point::max() when none did.
    Clock::time_point FirstPostOf(const QString& title) const;

private:
    TestResponse Answer(const TestRequest& request);
    bool InsideStopWindow(Clock::time_point when) const;  // with lock_ held

    mutable std::mutex lock_;
    std::condition_variable released_;
    QHash<QString, int> delays_;
    QString held_;
    bool holding_ = false;
    int waiting_ = 0;  // posts held right now
    QList<Post> posts_;
    QList<std::pair<Clock::time_point, Clock::time_point>> windows_;
    bool windowOpen_ = false;
    const Clock::time_point start_ = Clock::now();
};

// The title of a type 1 post: the form's "topic_title" part; empty when there is none.
QString PostTitle(const QByteArray& body);
