// Times the web console through its real server on 127.0.0.1: the publication log's first page and
// a filtered page over a large PostLog, the status with a long work queue, and many clients
// asking for the status at once. Usage: bench_web_console [rows] [queued]
// (defaults 100000 and 1000). Prints one line per measurement; exits 1 when a request fails.
//
// Build and run a Release build:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSPAR_BENCH=ON
//   cmake --build build/release --target bench_web_console && build/release/bench/bench_web_console

#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"
#include "support/program_path.h"
#include "web/api_tokens.h"
#include "web/web_console.h"
#include "web/web_password.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Consecutive rows share a release and spread it over five sites. Row i belongs to release i / 5
// and to site i % 5, so rows 10 to 14 are Release.2 on site0 to site4.
constexpr int kSitesPerRelease = 5;
// An odd number of runs makes the median a single middle element, index 15 of the 31 sorted times.
constexpr int kRuns = 31;
// Together with kRequestsPerClient, this gives 200 concurrent status requests.
constexpr int kClients = 20;
constexpr int kRequestsPerClient = 10;

// Answers the console from fixed data. The queue holds `queued` items: the first is "hashing" with
// 42 and the current time, and every later item is "queued" with -1 and a null time. There are
// eight watched folders. Monitoring always reads as on, and changing it or the settings does
// nothing.
class BenchHost : public ConsoleHost {
public:
    explicit BenchHost(int queued) {
        for (int i = 0; i < queued; ++i)
            queue_.append({QStringLiteral("/srv/upload/Some.Release.Name.%1.1080p.WEB-DL").arg(i),
                           i == 0 ? QStringLiteral("hashing") : QStringLiteral("queued"),
                           i == 0 ? 42 : -1,
                           i == 0 ? QDateTime::currentDateTimeUtc() : QDateTime()});
        for (int i = 0; i < 8; ++i)
            folders_.append({QStringLiteral("/srv/upload/%1").arg(i), FolderHealth::kWatched, {}});
    }
    QString Version() const override { return QStringLiteral("bench"); }
    std::chrono::seconds Uptime() const override { return std::chrono::seconds(1); }
    bool IsMonitoring() const override { return true; }
    QString SetMonitoring(bool) override { return QString(); }
    QList<WatchedFolderState> WatchedFolders() const override { return folders_; }
    QList<WorkItemState> WorkQueue() const override { return queue_; }
    // Reports every requested row as taken without publishing anything.
    int PublishNow(const QList<PublishRequest>& rows) override {
        return static_cast<int>(rows.size());
    }
    Options& GetOptions() override { return options_; }
    void SettingsChanged() override {}

private:
    QList<WorkItemState> queue_;
    QList<WatchedFolderState> folders_;
    Options options_;
};

// Fills PostLog in one transaction, five sites per release; the program writes one row at a time.
bool FillPostLog(const QString& path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const char* sql =
        "insert into [PostLog] ([种子路径], [文件路径], [已发布], [添加时间], [CID], [网站]) "
        "values (?, ?, ?, ?, ?, ?)";
    bool ok = sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < rows; ++i) {
        // Integer division groups five rows per release, so the text filter for one release
        // matches five rows.
        const int release = i / kSitesPerRelease;
        const QByteArray torrent =
            QStringLiteral("/srv/torrents/Release.%1.720p.x264.torrent").arg(release).toUtf8();
        const QByteArray file =
            QStringLiteral("/srv/bt/Release.%1.720p.x264").arg(release).toUtf8();
        const QByteArray added =
            QStringLiteral("2026-01-01 00:00:%1").arg(i, 9, 10, QLatin1Char('0')).toUtf8();
        const QByteArray site = QStringLiteral("site%1.example").arg(i % kSitesPerRelease).toUtf8();
        sqlite3_bind_text(insert, 1, torrent.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, file.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, i % 3 == 0 ? "0" : "1", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, added.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "7", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, site.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// One GET on the calling thread (which gets an event loop for it); the status code, 0 when none.
int Get(QNetworkAccessManager& manager, const QString& url, const QByteArray& token,
        QByteArray* body = nullptr) {
    // The request carries the API token as a Bearer Authorization header.
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If neither signal arrives, the 30-second timer ends the wait. The reply is then unfinished,
    // and the status reported is 0.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->isFinished()
                           ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                           : 0;
    if (body) *body = reply->readAll();
    delete reply;
    return status;
}

// Times are in milliseconds. ok becomes false if any timed run did not answer 200.
struct Timing {
    double median = 0;
    double worst = 0;
    bool ok = true;
};

Timing Time(QNetworkAccessManager& manager, const QString& url, const QByteArray& token) {
    std::vector<double> ms;
    Timing timing;
    // This untimed first request opens the connection; its status is ignored.
    Get(manager, url, token);  // a first request opens the connection
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        // Once a run fails, ok stays false for the rest of the runs.
        timing.ok = Get(manager, url, token) == 200 && timing.ok;
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // The times are sorted, so the median is the middle value and the worst is the last.
    timing.median = ms[ms.size() / 2];
    timing.worst = ms.back();
    return timing;
}

// Only the median is held against the limit; the worst time is printed but decides nothing.
bool Report(const char* what, const Timing& timing, double limitMs) {
    const bool pass = timing.ok && timing.median < limitMs;
    std::printf("%-44s median %7.2f ms  worst %7.2f ms  (limit %.0f ms) %s\n", what, timing.median,
                timing.worst, limitMs, pass ? "ok" : "FAILED");
    return pass;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    // A missing count gives 1000 queued items, and a negative count becomes 0.
    const int queued = argc > 2 ? std::max(0, atoi(argv[2])) : 1000;

    QTemporaryDir home;
    SetProgramFolder(home.path());
    // The password key file sits in the temporary folder too, so storing the web password below
    // writes nothing outside it.
    SetPasswordKeyFile(home.filePath(QStringLiteral("key")));
    const QString database = home.filePath(kDatabaseFileName);
    if (OpenDatabase(database) != 1) return 1;  // makes the tables
    CloseDatabase();
    if (!FillPostLog(database, rows) || OpenDatabase(database) != 1) return 1;

    // The console answers nothing but "set a password" until one is set. A script's token is made
    // before the console starts, which reads the token file then.
    if (!StoreWebPassword("bench password").isEmpty()) return 1;
    const QByteArray token = ApiTokens().Make(QStringLiteral("bench")).token;
    BenchHost host(queued);
    WebConsoleSettings settings;
    settings.enabled = true;
    // Port 0 lets the system pick a free port, and Url() reports the address actually in use.
    settings.port = 0;
    WebConsole console(host, settings);
    const QString error = console.Start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    const QString base = console.Url() + QStringLiteral("api/v1/");
    std::printf("%d PostLog rows, %d queued items, %s\n", rows, queued, base.toUtf8().constData());

    QNetworkAccessManager manager;
    bool pass = true;
    // Report comes first in each &&, so every measurement runs and prints even after an earlier
    // one failed.
    pass = Report("log: first page (50 newest)", Time(manager, base + "log", token), 50) && pass;
    pass = Report("log: unpublished of one site, text \"720p\"",
                  Time(manager, base + "log?published=unpublished&site=site3.example&text=720p",
                       token),
                  50) &&
           pass;
    // The trailing dot keeps the filter from matching Release.123450 and others like it. With
    // 100000 rows, Release.12345 is rows 61725 to 61729, so five rows match.
    pass = Report("log: text of one release, sorted by path",
                  Time(manager, base + "log?text=Release.12345.&sort=contentPath&order=asc", token),
                  50) &&
           pass;
    // With 50 rows per page, offset 50000 skips 1000 pages.
    pass =
        Report("log: page 1000 of 50", Time(manager, base + "log?offset=50000", token), 50) && pass;
    pass = Report("status", Time(manager, base + "status", token), 20) && pass;

    // Every client on a thread of its own, all asking at once.
    std::atomic<int> failures{0};
    // Works as a start barrier. Each thread makes its own network manager, because that object
    // belongs to the thread that creates it. Each thread then counts itself ready and waits until
    // all 20 are ready, so the requests begin together.
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    QElapsedTimer wall;
    wall.start();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            QNetworkAccessManager own;
            ++ready;
            while (ready < kClients) std::this_thread::yield();
            for (int r = 0; r < kRequestsPerClient; ++r) {
                QByteArray body;
                // A request counts as failed when it does not answer 200 or its body has no
                // "queue" key.
                if (Get(own, base + "status", token, &body) != 200 || !body.contains("\"queue\""))
                    ++failures;
            }
        });
    }
    // The wall time covers starting the threads and ends when the last client finishes.
    for (std::thread& client : clients) client.join();
    const double wallMs = wall.nsecsElapsed() / 1e6;
    std::printf("%-44s %d requests from %d clients in %.0f ms, %d failed %s\n",
                "status, concurrently", kClients * kRequestsPerClient, kClients, wallMs,
                failures.load(), failures == 0 ? "ok" : "FAILED");
    pass = failures == 0 && pass;

    // The console is stopped before the database it reads is closed.
    console.Stop();
    CloseDatabase();
    return pass ? 0 : 1;
}
