// The notifier against receivers on loopback: webhooks and an ntfy topic on the test HTTP server,
// and a real SMTP server (aiosmtpd, started by the test) that writes what it gets to a file.

#include "common/http_test_server.h"
#include "common/sandbox.h"
#include "common/text_bytes.h"
#include "publish/notifier.h"
#include "publish/notify_config.h"
#include "seeding_test_support.h"
#include "support/log_writer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The account the SMTP receiver accepts. It reaches the script through the SMTP_USER environment
// variable and goes into the configuration as SmtpUser, so a login succeeds only when the notifier
// sends exactly this pair.
constexpr char kMailUser[] = "tesspar";
// The matching password. The first test hands it over through an owner-only password file, and the
// log checks make sure that no password the tests use ever shows up in a log line.
constexpr char kMailPassword[] = "smtp-Pa55word";

// An SMTP server of Debian's python3-aiosmtpd: the mail is parsed by Python's own e-mail package,
// and each one written as a JSON line with its envelope, whether it logged in, its subject and its
// decoded text. A login is required (without TLS, as the server is on loopback).
const char kSmtpScript[] = R"PY(
import email, json, logging, os, sys, warnings
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

# Its warnings about a login without TLS are the point of this loopback test.
warnings.simplefilter("ignore")
logging.disable(logging.WARNING)
out, port = sys.argv[1], int(sys.argv[2])
user, password = os.environ["SMTP_USER"].encode(), os.environ["SMTP_PASSWORD"].encode()

class Keep:
    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content)
        with open(out, "a", encoding="utf-8") as f:
            f.write(json.dumps({
                "from": envelope.mail_from, "to": envelope.rcpt_tos,
                "login": session.authenticated, "subject": message["Subject"],
                "headerTo": message["To"],
                "text": message.get_payload(decode=True).decode("utf-8"),
            }, ensure_ascii=False) + "\n")
        return "250 OK"

def check(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == user and data.password == password
    return AuthResult(success=ok)

controller = Controller(Keep(), hostname="127.0.0.1", port=port, authenticator=check,
                        auth_required=True, auth_require_tls=False)
controller.start()
print("ready", flush=True)
sys.stdin.read()
controller.stop()
)PY";

// Runs the Python SMTP receiver as a child process for one test and reads back the mails it
// recorded. Port and Mails mean nothing until Start has succeeded, and the destructor ends the
// child when the object leaves scope.
class TestSmtpServer {
public:
    ~TestSmtpServer() {
        // If Start never launched the process, there is nothing to stop.
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();  // the script stops at the end of its input
        // After stdin closes, the script gets five seconds to stop its controller and exit. Only
        // then is it killed, and the last wait reaps it so no child outlives the test.
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
    // On failure it returns false and puts a reason in `why`, so the caller can skip the test
    // instead of failing it when python3 or aiosmtpd is absent.
    bool Start(const Sandbox& sandbox, QString& why) {
        const QString python = QStringLiteral("/usr/bin/python3");
        // A throwaway interpreter run that exits with a nonzero status when the module cannot be
        // imported.
        if (QProcess::execute(python, {"-c", "import aiosmtpd"}) != 0) {
            why = "python3-aiosmtpd is not installed (scripts/install-deps.sh brings it)";
            return false;
        }
        // The script appends one JSON line per mail to this file in the sandbox, and Mails reads
        // it back.
        out_ = sandbox.File("mail.jsonl");
        // The port is chosen here and passed on the command line; the script binds it on
        // 127.0.0.1.
        port_ = HttpTestServer::ClosedPort();
        // The credentials travel through the environment, which is where the script reads them
        // with os.environ.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SMTP_USER", kMailUser);
        environment.insert("SMTP_PASSWORD", kMailPassword);
        process_.setProcessEnvironment(environment);
        // The script's stderr goes straight to the test's own, so Python tracebacks appear in the
        // test output, while stdout stays free for the ready line.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The arguments follow the script's sys.argv order: the output file, then the port.
        process_.start(
            python, {sandbox.Write("smtp_receiver.py", kSmtpScript), out_, QString::number(port_)});
        if (!process_.waitForStarted(5000)) {
            why = "python3 did not start";
            return false;
        }
        // Waits, up to ten seconds per step, until a whole line is buffered. The loop also ends
        // when waitForReadyRead times out or the process exits, and in that case the ready check
        // below fails.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        // The script prints ready only after controller.start() has returned, so from here on the
        // port accepts connections.
        if (process_.readLine().trimmed() != "ready") {
            why = "the SMTP receiver did not come up";
            return false;
        }
        return true;
    }
    int Port() const { return port_; }
    // The mails received so far, waiting up to `timeoutMs` for at least `count`.
    QList<QJsonObject> Mails(int count, int timeoutMs = 10000) const {
        QList<QJsonObject> mails;
        // Polls every 50 ms and re-reads the whole file each round, so a half-written line from an
        // earlier round is never kept. With timeoutMs 0 the file is read exactly once.
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            mails.clear();
            QFile file(out_);
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (!line.isEmpty()) mails.append(QJsonDocument::fromJson(line).object());
            }
            // If the deadline passes first, the shorter list is returned and the caller's size
            // assertion reports the shortfall.
            if (mails.size() >= count) break;
            QThread::msleep(50);
        }
        return mails;
    }

private:
    QProcess process_;
    // Path of the JSON-lines file; it stays empty until Start.
    QString out_;
    int port_ = 0;
};

// Test tuning: the caller picks the batch window, while a two-second send time-out and a
// five-second stop drain keep failing receivers from stretching a test.
NotifierTuning Quick(std::chrono::milliseconds window) {
    NotifierTuning tuning;
    tuning.batchWindow = window;
    tuning.sendTimeout = 2s;
    tuning.stopDrain = 5s;
    return tuning;
}

// Only kind, release and message are set; time and sites keep their defaults.
NotifyEvent Event(NotifyKind kind, const QString& release, const QString& message = QString()) {
    NotifyEvent event;
    event.kind = kind;
    event.release = release;
    event.message = message;
    return event;
}

class NotifierTest : public ::testing::Test {
protected:
    // An empty needlog.ini is written to the sandbox before the log is opened, and OpenLogFiles
    // must report 1 so that LogLines has a log to read.
    void SetUp() override {
        sandbox_.Write("needlog.ini", "");
        ASSERT_EQ(OpenLogFiles(), 1);
    }
    void TearDown() override {
        server_.Stop();
        CloseLogFiles();
    }
    // Matches the exact target, query string included, so the Gotify path with its token matches
    // only in full.
    QList<TestRequest> RequestsTo(const QByteArray& path) const {
        QList<TestRequest> found;
        for (const TestRequest& request : server_.Requests())
            if (request.target == path) found.append(request);
        return found;
    }
    // Reads magnet.log from the sandbox with Utf16Lines.
    QStringList LogLines() const { return Utf16Lines(sandbox_.File("magnet.log")); }

    Sandbox sandbox_;
    HttpTestServer server_;
};

// One release-published event reaches a webhook, an ntfy topic, a Gotify endpoint and a mail with
// two recipients. The three HTTP receivers share the test server and are told apart by path, and
// after Stop the counters show four deliveries and no failure.
TEST_F(NotifierTest, WebhookNtfyAndMailEachGetTheEvent) {
    QString why;
    TestSmtpServer smtp;
    // Skipped rather than failed when the receiver cannot run here.
    if (!smtp.Start(sandbox_, why)) GTEST_SKIP() << why.toStdString();
    const QString base = "http://" + server_.HostPort();
    sandbox_.Write("smtp.pw", QByteArray(kMailPassword) + "\n");
    // The password file is limited to owner read and write, because the configuration check
    // rejects a file its group or others may read.
    QFile::setPermissions(sandbox_.File("smtp.pw"), QFile::ReadOwner | QFile::WriteOwner);
    // SmtpTo lists two addresses separated by a comma and a space; the envelope below must hold
    // both, with the space trimmed.
    sandbox_.Write("tesspar.ini", ("[Notify]\nWebhook=" + base + "/hook/s3cret-token\nNtfy=" +
                                   base + "/tesspar-alerts\nGotify=" + base +
                                   "/message?token=app-token\n"
                                   "SmtpUrl=smtp://127.0.0.1:" +
                                   QString::number(smtp.Port()) +
                                   "\nSmtpFrom=tesspar@example.org\n"
                                   "SmtpTo=ops@example.org, lead@example.org\nSmtpUser=" +
                                   kMailUser + "\nSmtpPasswordFile=smtp.pw\n")
                                      .toUtf8());
    const NotifyConfig config = ReadNotifyConfig();
    // Status 1 means every value was usable; otherwise the message names the problem.
    ASSERT_EQ(config.status, 1) << config.message.toStdString();

    // A non-ASCII release name with brackets checks that JSON, the push text, the form encoding
    // and the mail body all keep it intact.
    NotifyEvent published =
        Event(NotifyKind::kReleasePublished, "影片.2026 [x]", "published on 1 of 2 sites");
    // A fixed UTC time, so the webhook's ISO 8601 form can be compared exactly, seconds and the Z
    // suffix included.
    published.time = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5), Qt::UTC);
    published.sites = {{"bt.example.org", SiteOutcome::Result::kPublished, ""},
                       {"pt.example.net", SiteOutcome::Result::kFailed, "HTTP 502"}};
    // A 100 ms batch window; the single event leaves when the window closes.
    Notifier notifier(config, Quick(100ms));
    notifier.Notify(published);

    // Three requests: the webhook, ntfy and Gotify posts. Mail goes to the separate SMTP receiver
    // and is waited for below.
    ASSERT_TRUE(server_.WaitForRequests(3, 10000));
    const QList<TestRequest> hooks = RequestsTo("/hook/s3cret-token");
    ASSERT_EQ(hooks.size(), 1);
    EXPECT_EQ(hooks[0].method, "POST");
    EXPECT_EQ(hooks[0].Header("Content-Type"), "application/json");
    const QJsonObject document = QJsonDocument::fromJson(hooks[0].body).object();
    EXPECT_EQ(document.value("kind").toString(), "release-published");
    EXPECT_EQ(document.value("time").toString(), "2026-12-15T10:30:05Z");
    EXPECT_EQ(document.value("release").toString(), "影片.2026 [x]");
    EXPECT_EQ(document.value("message").toString(), "published on 1 of 2 sites");
    const QJsonArray sites = document.value("sites").toArray();
    ASSERT_EQ(sites.size(), 2);
    // A site that was published keeps its empty message as an empty string rather than dropping
    // the key.
    EXPECT_EQ(sites[0].toObject(),
              QJsonObject({{"site", "bt.example.org"}, {"result", "published"}, {"message", ""}}));
    EXPECT_EQ(
        sites[1].toObject(),
        QJsonObject({{"site", "pt.example.net"}, {"result", "failed"}, {"message", "HTTP 502"}}));

    const QList<TestRequest> pushes = RequestsTo("/tesspar-alerts");
    ASSERT_EQ(pushes.size(), 1);
    // ntfy takes the title and the priority as headers; for this event the priority is 3.
    EXPECT_EQ(pushes[0].Header("Title"), "Tesspar: release published");
    EXPECT_EQ(pushes[0].Header("Priority"), "3");
    const QString pushed = QString::fromUtf8(pushes[0].body);
    EXPECT_TRUE(pushed.contains("影片.2026 [x]")) << pushed.toStdString();
    // A failed site appears in the text as "site: result (message)".
    EXPECT_TRUE(pushed.contains("pt.example.net: failed (HTTP 502)")) << pushed.toStdString();

    const QList<TestRequest> gotify = RequestsTo("/message?token=app-token");
    ASSERT_EQ(gotify.size(), 1);
    EXPECT_EQ(gotify[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // Form encoding writes spaces as '+', which QUrlQuery does not turn back into spaces, so they
    // are replaced before parsing. A literal plus would have been percent-encoded and survives
    // this.
    const QUrlQuery form(QString::fromUtf8(gotify[0].body).replace('+', ' '));
    EXPECT_EQ(form.queryItemValue("title", QUrl::FullyDecoded), "Tesspar: release published");
    // Gotify gets the same text as ntfy, but its priority is 5 rather than 3.
    EXPECT_EQ(form.queryItemValue("message", QUrl::FullyDecoded), pushed);
    EXPECT_EQ(form.queryItemValue("priority"), "5");

    const QList<QJsonObject> mails = smtp.Mails(1);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].value("from").toString(), "tesspar@example.org");
    EXPECT_EQ(mails[0].value("to").toArray(), QJsonArray({"ops@example.org", "lead@example.org"}));
    EXPECT_TRUE(mails[0].value("login").toBool());
    EXPECT_EQ(mails[0].value("subject").toString(), "Tesspar: release published");
    // The mail body arrives with CRLF line ends; once they are normalised it equals the ntfy text.
    EXPECT_EQ(mails[0].value("text").toString().replace("\r\n", "\n"), pushed);

    // Stop runs first, so every send has finished before the counters are read.
    notifier.Stop();
    // Four deliveries, one per receiver; the mail counts once despite its two recipients.
    EXPECT_EQ(notifier.Stats().delivered, 4);
    EXPECT_EQ(notifier.Stats().failed, 0);
}

TEST_F(NotifierTest, WrongMailPasswordIsLoggedWithoutThePassword) {
    QString why;
    TestSmtpServer smtp;
    if (!smtp.Start(sandbox_, why)) GTEST_SKIP() << why.toStdString();
    // The configuration is built in code, not read from a file, so the password-file rules are not
    // involved.
    NotifyConfig config;
    config.mail = true;
    // The aggregate order is URL, sender, recipients, user, password.
    config.smtp = {"smtp://127.0.0.1:" + QString::number(smtp.Port()),
                   "tesspar@example.org",
                   {"ops@example.org"},
                   kMailUser,
                   "Wr0ng-Pa55word"};
    {
        // The inner scope destroys the notifier before the log is read.
        Notifier notifier(config, Quick(0ms));
        notifier.Notify(Event(NotifyKind::kProgramStarted, ""));
        notifier.Stop();
        EXPECT_EQ(notifier.Stats().failed, 1);
    }
    const QString log = LogLines().join('\n');
    EXPECT_TRUE(log.contains("Notifier:not sent to mail smtp://127.0.0.1:")) << log.toStdString();
    EXPECT_FALSE(log.contains("Wr0ng-Pa55word")) << log.toStdString();
    // With count 0 and a 0 ms time-out the file is read once; the receiver refused the login, so
    // it recorded nothing.
    EXPECT_TRUE(smtp.Mails(0, 0).isEmpty());
}

// Three item-failed events within a 500 ms window become one batched message, while a
// watched-folder-lost event in the same window goes out on its own.
TEST_F(NotifierTest, EventsOfOneKindWithinTheWindowMakeOneMessage) {
    NotifyConfig config;
    config.webhooks = {"http://" + server_.HostPort() + "/hook"};
    Notifier notifier(config, Quick(500ms));
    for (const char* release : {"a", "b", "c"})
        notifier.Notify(Event(NotifyKind::kItemFailed, release, "no space left"));
    notifier.Notify(Event(NotifyKind::kWatchedFolderLost, "", "/up is gone"));

    ASSERT_TRUE(server_.WaitForRequests(2, 5000));
    // The checks below expect the batch as the first request and the single event as the second.
    QList<TestRequest> requests = server_.Requests();
    const QJsonObject batch = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_EQ(batch.value("kind").toString(), "item-failed");
    // A batch carries count and an events array in the order the events were notified. A single
    // event carries its fields at the top level and has no events key.
    EXPECT_EQ(batch.value("count").toInt(), 3);
    const QJsonArray events = batch.value("events").toArray();
    ASSERT_EQ(events.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // 'a' + i gives "a", "b" and "c" for i = 0, 1, 2.
        EXPECT_EQ(events[i].toObject().value("release").toString(), QString(QChar('a' + i)));
        EXPECT_EQ(events[i].toObject().value("message").toString(), "no space left");
    }
    const QJsonObject single = QJsonDocument::fromJson(requests[1].body).object();
    EXPECT_EQ(single.value("kind").toString(), "watched-folder-lost");
    EXPECT_EQ(single.value("message").toString(), "/up is gone");
    EXPECT_FALSE(single.contains("events"));

    // A later event of the same kind opens a batch of its own.
    notifier.Notify(Event(NotifyKind::kItemFailed, "d"));
    ASSERT_TRUE(server_.WaitForRequests(3, 5000));
    EXPECT_EQ(
        QJsonDocument::fromJson(server_.Requests()[2].body).object().value("release").toString(),
        "d");
    // Exactly three requests: the lone "d" event went out as a single message, with its release at
    // the top level.
    EXPECT_EQ(server_.RequestCount(), 3);
}

// Receivers that refuse, or take the connection and never answer, cost the caller nothing: Notify
// only queues, the sender gives each of them up after its time-out, and the receiver that works
// still gets every message.
TEST_F(NotifierTest, ReceiverThatIsDownNeverHoldsTheCaller) {
    // A second server that takes each connection and never answers, so only sendTimeout ends the
    // sends to it.
    HttpTestServer stalled;
    stalled.SetHandler(
        [](const TestRequest&) { return TestResponse::Of(TestResponse::Kind::Stall); });
    NotifyConfig config;
    // Three webhooks: one on a closed port, refused at once; one on the stalling server; and one
    // on the working server.
    config.webhooks = {
        "http://127.0.0.1:" + QString::number(HttpTestServer::ClosedPort()) + "/hook",
        "http://" + stalled.HostPort() + "/hook", "http://" + server_.HostPort() + "/hook"};
    config.mail = true;
    // Mail to a closed port with no user or password, a fourth failing receiver.
    config.smtp = {"smtp://127.0.0.1:" + QString::number(HttpTestServer::ClosedPort()),
                   "a@example.org",
                   {"b@example.org"},
                   "",
                   ""};
    NotifierTuning tuning = Quick(0ms);
    // 300 ms per send to the stalling receiver, instead of the two seconds from Quick.
    tuning.sendTimeout = 300ms;
    Notifier notifier(config, tuning);

    const NotifyKind kinds[] = {NotifyKind::kProgramStarted, NotifyKind::kItemFailed,
                                NotifyKind::kSiteStillFailing};
    const auto start = std::chrono::steady_clock::now();
    // Thirty events with kinds in turn (i % 3). All thirty calls together must take under 100 ms,
    // so no call waits on any receiver.
    for (int i = 0; i < 30; ++i) notifier.Notify(Event(kinds[i % 3], QString::number(i)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);

    // At least one delivery must reach the working server before Stop is called.
    ASSERT_TRUE(server_.WaitForRequests(1, 10000));
    const auto stopping = std::chrono::steady_clock::now();
    notifier.Stop();
    // Quick sets a five-second drain; seven seconds leaves some margin above it.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 7s) << "the drain is bounded";
    stalled.Stop();
    const NotifierStats stats = notifier.Stats();
    EXPECT_EQ(stats.delivered, server_.RequestCount());
    // Each event tried on the working receiver is also tried on the three failing ones, so
    // failures are at least three times the deliveries.
    EXPECT_GE(stats.failed, 3 * stats.delivered);
    EXPECT_TRUE(LogLines().join('\n').contains("Notifier:not sent to webhook http://127.0.0.1:"));
}

TEST_F(NotifierTest, FullQueueDropsTheOldestAndStopSendsTheRestAtOnce) {
    NotifyConfig config;
    config.webhooks = {"http://" + server_.HostPort() + "/hook"};
    NotifierTuning tuning = Quick(600s);  // nothing leaves before Stop
    // With room for three events, the fourth and fifth Notify each drop the oldest queued event:
    // r1, then r2.
    tuning.queueLimit = 3;
    Notifier notifier(config, tuning);
    for (int i = 1; i <= 5; ++i)
        notifier.Notify(Event(NotifyKind::kItemFailed, "r" + QString::number(i)));
    EXPECT_EQ(notifier.Stats().dropped, 2);
    const QString log = LogLines().join('\n');
    // The log line is "Notifier:queue full, oldest dropped:" followed by the kind and the release.
    EXPECT_TRUE(log.contains("Notifier:queue full, oldest dropped:item-failed:r1"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Notifier:queue full, oldest dropped:item-failed:r2"))
        << log.toStdString();
    EXPECT_EQ(server_.RequestCount(), 0);

    const auto start = std::chrono::steady_clock::now();
    notifier.Stop();
    // Stop sends what is left at once instead of waiting out the 600 s window.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_EQ(server_.RequestCount(), 1);
    // The three survivors go out as one batch, oldest first: r3, r4, r5.
    const QJsonArray events =
        QJsonDocument::fromJson(server_.Requests()[0].body).object().value("events").toArray();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].toObject().value("release").toString(), "r3");
    EXPECT_EQ(events[2].toObject().value("release").toString(), "r5");

    notifier.Notify(Event(NotifyKind::kProgramStopped, ""));  // after Stop: dropped, not sent
    // The event refused after Stop raises dropped from 2 to 3.
    EXPECT_EQ(notifier.Stats().dropped, 3);
    EXPECT_EQ(server_.RequestCount(), 1);
}

// Each case writes a new [Notify] section and compares the parsed receivers, mail flag and status.
// The message must name the listed error and must never contain the webhook's secret path or the
// mail password.
TEST(NotifyConfigTest, ReadsEveryReceiverAndNamesWrongValues) {
    Sandbox sandbox;
    const QString secret = sandbox.Write("mail.pw", "m41l-Pa55\n");
    QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
    // Same password as mail.pw, but this file is also readable by its group, for the rejection
    // case.
    const QString shared = sandbox.Write("shared.pw", "m41l-Pa55\n");
    QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    struct Case {
        const char* name;
        QByteArray section;
        QStringList webhooks;
        QStringList ntfy;
        bool mail;
        const char* error;  // empty: every value usable
    };
    const Case cases[] = {
        {"nothing", "", {}, {}, false, ""},
        {"several of each",
         "Webhook=http://127.0.0.1:1/a\nNtfy=https://ntfy.example/topic\nWebhook=https://"
         "hooks.example/b?token=1\n",
         {"http://127.0.0.1:1/a", "https://hooks.example/b?token=1"},
         {"https://ntfy.example/topic"},
         false,
         ""},
        {"a wrong webhook is named by its place, not its text",
         "Webhook=http://127.0.0.1:1/a\nWebhook=hooks.example/s3cret\n",
         {"http://127.0.0.1:1/a"},
         {},
         false,
         "[Notify] Webhook number 2 is not an http:// or https:// address"},
        {"mail",
         "SmtpUrl=smtps://"
         "mail.example:465\nSmtpFrom=t@example.org\nSmtpTo=a@example.org\nSmtpUser="
         "t\nSmtpPasswordFile=mail.pw\n",
         {},
         {},
         true,
         ""},
        {"mail without receivers",
         "SmtpUrl=smtp://mail.example\nSmtpFrom=t@example.org\n",
         {},
         {},
         false,
         "SmtpTo names no receiver"},
        {"mail over http",
         "SmtpUrl=http://mail.example\nSmtpFrom=t@example.org\nSmtpTo=a@example.org\n",
         {},
         {},
         false,
         "SmtpUrl is not an smtp:// or smtps:// address"},
        {"receiver that is no address",
         "SmtpUrl=smtp://mail.example\nSmtpFrom=t@example.org\nSmtpTo=a@example.org,ops\n",
         {},
         {},
         false,
         "SmtpTo: ops is not a mail address"},
        {"password file others may read",
         "SmtpUrl=smtp://"
         "mail.example\nSmtpFrom=t@example.org\nSmtpTo=a@example.org\nSmtpUser=t\nSmtpPasswordFile="
         "shared.pw\n",
         {},
         {},
         false,
         "may be read by its group or by others"},
        {"mail settings without SmtpUrl",
         "SmtpTo=a@example.org\n",
         {},
         {},
         false,
         "SmtpUrl is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.Write("tesspar.ini", "[Notify]\n" + c.section);
        const NotifyConfig config = ReadNotifyConfig();
        EXPECT_EQ(config.webhooks, c.webhooks);
        EXPECT_EQ(config.ntfy, c.ntfy);
        EXPECT_EQ(config.mail, c.mail);
        // An empty error gives status 1, and since every message contains the empty string, the
        // message check below passes trivially for those cases.
        EXPECT_EQ(config.status, *c.error ? 0 : 1);
        EXPECT_TRUE(config.message.contains(QLatin1String(c.error)))
            << config.message.toStdString();
        EXPECT_FALSE(config.message.contains("s3cret")) << config.message.toStdString();
        EXPECT_FALSE(config.message.contains("m41l-Pa55")) << config.message.toStdString();
        // When mail is enabled, the password is read from the file with its trailing newline
        // removed, and the single SmtpTo address is kept as given.
        if (c.mail) {
            EXPECT_EQ(config.smtp.password, "m41l-Pa55");
            EXPECT_EQ(config.smtp.to, QStringList{"a@example.org"});
        }
    }

    // The documented example, every receiver of it.
    sandbox.Write("smtp.pw", "m41l-Pa55\n");
    QFile::setPermissions(sandbox.File("smtp.pw"), QFile::ReadOwner | QFile::WriteOwner);
    sandbox.Write("tesspar.ini", DocumentedExample("[Notify]"));
    const NotifyConfig documented = ReadNotifyConfig();
    EXPECT_EQ(documented.status, 1) << documented.message.toStdString();
    EXPECT_EQ(documented.webhooks.size(), 2);
    EXPECT_EQ(documented.ntfy.size(), 1);
    EXPECT_EQ(documented.gotify.size(), 1);
    EXPECT_TRUE(documented.mail);
    // The example's SmtpTo lists two addresses.
    EXPECT_EQ(documented.smtp.to, QStringList({"ops@example.org", "lead@example.org"}));

    sandbox.Write("tesspar.ini",
                  "[Notify]\nGotify=https://push.example/message?token=A1\nGotify=push\n");
    const NotifyConfig gotify = ReadNotifyConfig();
    // As with webhooks, the invalid second entry is dropped and named by its number, while the
    // first is kept.
    EXPECT_EQ(gotify.gotify, QStringList{"https://push.example/message?token=A1"});
    EXPECT_TRUE(gotify.message.contains("Gotify number 2")) << gotify.message.toStdString();
    // The configuration is not empty, because a usable Gotify receiver remains despite the error.
    EXPECT_FALSE(gotify.Empty());
}

}  // namespace
