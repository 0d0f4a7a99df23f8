/*
 * Tests the update check. VersionNumber and NewestVersion read version numbers from the change log
 * text. CheckLatestVersion fetches the UTF-16 log from a local HTTP server and compares its newest
 * entry with the program's own version. ReportVersionCheck turns the outcome into a message, a
 * question or an opened download. Bad hosts, stalls, closed ports and oversized bodies must each
 * end as Failed within the given time-outs.
 */
#include "app/version_check.h"

#include "common/http_test_server.h"
#include "common/recording_message_box.h"

#include <QElapsedTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Builds a body from text's UTF-16 code units as they lie in memory, two bytes each, preceded by
// the FF FE byte order mark unless mark is false.
QByteArray Utf16Body(const QString& text, bool mark = true) {
    QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    return bytes + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

const QString kOwn = QStringLiteral("2010.11.03.21");

TEST(VersionCheck, VersionNumbers) {
    // The dots are dropped, so "2010.11.03.21" gives 2010110321. Leading spaces are skipped and
    // reading stops at the first non-digit, so "  2011 notes" gives 2011, while a leading letter
    // or an empty text gives 0.
    EXPECT_EQ(VersionNumber("2010.11.03.21"), 2010110321);
    EXPECT_EQ(VersionNumber("  2011 notes"), 2011);
    EXPECT_EQ(VersionNumber("v2011"), 0);
    EXPECT_EQ(VersionNumber(""), 0);
}

TEST(VersionCheck, NewestIsTheLastVersionLineAfterTheTitle) {
    QString entry;
    // The first line is the title and is ignored, even with a higher version. The last line that
    // starts with a version wins, here 2010.11.3.22, giving 201011322. entry is that line and the
    // rest of the log, beginning at the line break before it.
    EXPECT_EQ(NewestVersion("2099.1.1.1 title\n2010.1.1.1 a\nfix\n2010.11.3.22 b\nfix b", entry),
              201011322);
    EXPECT_EQ(entry, "\n2010.11.3.22 b\nfix b");
    EXPECT_EQ(NewestVersion("2099.1.1.1 only the title", entry), 0);
    EXPECT_TRUE(entry.isEmpty());
    EXPECT_EQ(NewestVersion("title\n1999 too old\nno number", entry), 0);
}

// One server response together with the result and operator-facing entry text expected for it.
struct CheckCase {
    const char* what;
    int status;
    QByteArray body;
    QString own;
    VersionCheckResult result;
    QString entry;
};

TEST(VersionCheck, AgainstALocalServer) {
    // The log is decoded as UTF-16 whether or not it carries the mark. Plain ASCII bytes then read
    // as no version line at all, and a stray odd byte at the end is dropped. A trailing line break
    // is trimmed from the entry.
    const CheckCase cases[] = {
        {"oldest first: the last line is the newest", 200,
         Utf16Body("更新日志\r\n2010.11.03.20 旧版\r\n2010.11.03.22 新版\r\n修正\r\n"), kOwn,
         VersionCheckResult::NewVersion, "\n2010.11.03.22 新版\r\n修正"},
        {"only the title line holds a version", 200, Utf16Body("2099.01.01.01 标题"), kOwn,
         VersionCheckResult::UpToDate, ""},
        {"a year alone is the last version line", 200,
         Utf16Body("标题\n2099.01.01.01 新\n2011 旧说明\n"), kOwn, VersionCheckResult::UpToDate,
         "\n2011 旧说明"},
        {"equal versions", 200, Utf16Body("标题\n2010.11.03.21 当前\n"), kOwn,
         VersionCheckResult::UpToDate, "\n2010.11.03.21 当前"},
        {"an empty own version takes any listed one", 200, Utf16Body("标题\n2010.01.01.01 x"), "",
         VersionCheckResult::NewVersion, "\n2010.01.01.01 x"},
        {"status 404", 404, Utf16Body("标题\n2099.01.01.01 x"), kOwn, VersionCheckResult::Failed, ""},
        {"empty log", 200, QByteArray(), kOwn, VersionCheckResult::UpToDate, ""},
        {"not UTF-16", 200, QByteArray("title\n2099.01.01.01 x\n"), kOwn,
         VersionCheckResult::UpToDate, ""},
        {"odd byte count", 200, Utf16Body("t\n2099.01.01.01 x", false) + "\x01", kOwn,
         VersionCheckResult::NewVersion, "\n2099.01.01.01 x"},
    };
    HttpTestServer server;
    for (const CheckCase& c : cases) {
        // The handler captures c by reference, and each pass of the loop sets it again before its
        // own request.
        server.SetHandler([&](const TestRequest&) { return TestResponse::With(c.status, c.body); });
        const VersionCheck check = CheckLatestVersion(QString::fromLatin1(server.HostPort()), c.own);
        EXPECT_EQ(check.result, c.result) << c.what;
        EXPECT_EQ(check.entryText, c.entry) << c.what;
        EXPECT_EQ(check.downloadAddress,
                  QStringLiteral("http://%1/kelvox.zip").arg(QString::fromLatin1(server.HostPort())))
            << c.what;
    }
}

TEST(VersionCheck, SendsTheDescribedRequest) {
    HttpTestServer server;
    const QString host = QString::fromLatin1(server.HostPort());
    CheckLatestVersion(host, kOwn);
    ASSERT_EQ(server.RequestCount(), 1);
    // Exactly one GET is sent for the percent-encoded log file name. It carries a Content-Type
    // naming charset UNICODE and a Referer of the host itself, and has no body.
    const TestRequest request = server.Requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(QUrl::fromPercentEncoding(request.target), "/BT发布软件更新日志.txt");
    EXPECT_EQ(request.Header("Content-Type"), "text/plain;charset=UNICODE");
    EXPECT_EQ(request.Header("Referer"), "http://" + server.HostPort());
    EXPECT_TRUE(request.body.isEmpty());
}

TEST(VersionCheck, FailuresEndWithinTheTimeouts) {
    HttpTestServer server;
    server.SetHandler([](const TestRequest&) { return TestResponse::Of(TestResponse::Kind::Stall); });
    // Short time-outs in milliseconds so that a stalling server fails fast; each case must end
    // within 5000 ms.
    const VersionCheckTimeouts quick{1000, 1500};
    struct Case {
        const char* what;
        QString host;
    };
    // The empty host, the host with a path and the host with a header line must fail as well as
    // the closed port and the silent server.
    const Case cases[] = {
        {"no update host configured", QString()},
        {"a host that carries a path", QStringLiteral("example.org/x")},
        {"a host with a header line", QStringLiteral("example.org\r\nX-Evil: 1")},
        {"nothing listens", QStringLiteral("127.0.0.1:%1").arg(HttpTestServer::ClosedPort())},
        {"a silent host", QString::fromLatin1(server.HostPort())},
    };
    for (const Case& c : cases) {
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(CheckLatestVersion(c.host, kOwn, quick).result, VersionCheckResult::Failed)
            << c.what;
        EXPECT_LT(elapsed.elapsed(), 5000) << c.what;
    }
    server.Stop();
}

TEST(VersionCheck, HugeLogFailsInsteadOfGrowingWithoutEnd) {
    HttpTestServer server;
    server.SetHandler([](const TestRequest&) {
        TestResponse response = TestResponse::With(200, QByteArray("\xFF\xFE", 2));
        // 20 << 20 is 20971520 bytes sent after the mark; the check must stop with Failed rather
        // than keep the whole body.
        response.fillBytes = 20ll << 20;
        return response;
    });
    EXPECT_EQ(CheckLatestVersion(QString::fromLatin1(server.HostPort()), kOwn).result,
              VersionCheckResult::Failed);
}

TEST(VersionCheck, ReportsTellTheOperator) {
    RecordingMessageBox messages;
    QStringList asked;
    QStringList opened;
    // Makes an asker that records each text and caption and gives the set answer.
    auto ask = [&](bool answer) {
        return [&, answer](const QString& text, const QString& caption) {
            asked << text << caption;
            return answer;
        };
    };
    auto open = [&](const QString& address) { opened << address; };
    const QString download = QStringLiteral("http://up.example/kelvox.zip");

    // Failed and UpToDate only show a message box; for UpToDate the caption is the download
    // address.
    ReportVersionCheck({VersionCheckResult::Failed, {}, download}, ask(true), open);
    ReportVersionCheck({VersionCheckResult::UpToDate, {}, download}, ask(true), open);
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.All()[0].text, "打开更新日志文件失败");
    EXPECT_EQ(messages.All()[0].caption, "请确保网络连接正常，或者稍后重试！");
    EXPECT_EQ(messages.All()[1].text, "你当前版本已经是最新版！");
    EXPECT_EQ(messages.All()[1].caption, download);

    // NewVersion asks with the entry as text instead of showing a message, and opens the download
    // only on a yes.
    ReportVersionCheck({VersionCheckResult::NewVersion, "\n2099 新", download}, ask(false), open);
    EXPECT_EQ(asked, (QStringList{"\n2099 新", "发现新版本，请确认是否下载"}));
    EXPECT_TRUE(opened.isEmpty());
    ReportVersionCheck({VersionCheckResult::NewVersion, "\n2099 新", download}, ask(true), open);
    EXPECT_EQ(opened, QStringList{download});
    EXPECT_EQ(messages.Count(), 2);
}

}  // namespace
