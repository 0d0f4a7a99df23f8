/*
 * Sends logins, site additions, a site change and reads through the console while four known
 * passwords are in play, keeping every reply. It then checks that none of the passwords appears in
 * any reply body or header, in magnet.log, or in any file under the sandbox, in UTF-8 or in
 * UTF-16LE.
 */
#include "console_fixture.h"

#include "common/text_bytes.h"
#include "support/log_writer.h"

#include <QDirIterator>

// The passwords go in and never come out: not in an answer (body or header), not in the logs, not
// in the database or any file of the program folder in the clear.
TEST_F(ConsoleTest, NoPasswordAppearsInAnyAnswerOrLog) {
    // With needlog.ini present, OpenLogFiles is expected to report one opened log, so the log
    // lines land in the sandbox.
    sandbox_.Write(QStringLiteral("needlog.ini"), "");
    ASSERT_EQ(OpenLogFiles(), 1);
    const QString sitePassword = QStringLiteral("Site-Secret-7319");
    const QString newSitePassword = QStringLiteral("Site-Secret-8426");
    const QString wrongPassword = QStringLiteral("Wrong-Guess-5150");

    QList<Reply> replies;
    ConsoleClient client = Client();
    // A wrong password first, so that the failed-login line is written to the log.
    replies.append(client.Login(wrongPassword));
    replies.append(client.Login(kTestPassword));
    replies.append(
        client.Post(QStringLiteral("/api/v1/settings/sites"), {{"domain", "pt.example.com"},
                                                               {"account", "me"},
                                                               {"password", sitePassword},
                                                               {"siteType", 1}}));
    // The same domain again, refused as a duplicate; the password must not leak in its error
    // either.
    replies.append(
        client.Post(QStringLiteral("/api/v1/settings/sites"), {{"domain", "pt.example.com"},
                                                               {"account", "me"},
                                                               {"password", sitePassword},
                                                               {"siteType", 1}}));  // refused
    // A siteType given as a string, refused.
    replies.append(
        client.Post(QStringLiteral("/api/v1/settings/sites"), {{"domain", "b.example"},
                                                               {"account", "me"},
                                                               {"password", sitePassword},
                                                               {"siteType", "x"}}));  // refused
    replies.append(client.Put(QStringLiteral("/api/v1/settings/sites?domain=pt.example.com"),
                              {{"password", newSitePassword}}));
    replies.append(client.Get(QStringLiteral("/api/v1/settings/sites")));
    replies.append(client.Get(QStringLiteral("/api/v1/settings/global")));
    replies.append(client.Get(QStringLiteral("/api/v1/status")));
    replies.append(client.Get(QStringLiteral("/api/v1/magnet-log?lines=5000")));
    replies.append(client.Post(QStringLiteral("/api/v1/logout"), {}));
    // The logs are closed before magnet.log and the sandbox files are read below.
    CloseLogFiles();
    // Indices follow the order of the appends: 1 is the right login, 2 the first site and 5 the
    // password change.
    EXPECT_EQ(replies.at(1).status, 200);
    EXPECT_EQ(replies.at(2).status, 201);
    EXPECT_EQ(replies.at(5).status, 200);

    const QString secrets[] = {kTestPassword, sitePassword, newSitePassword, wrongPassword};
    for (const Reply& reply : replies) {
        QByteArray everything = reply.body;
        // Headers are joined into the same text as the body, so a secret in either one fails the
        // check.
        for (const auto& [name, value] : reply.headers) everything += name + ": " + value + "\n";
        for (const QString& secret : secrets)
            EXPECT_FALSE(everything.contains(secret.toUtf8())) << everything.toStdString();
    }
    const QStringList log = Utf16Lines(sandbox_.File(QStringLiteral("magnet.log")));
    // The log still records the events, only without the passwords.
    EXPECT_TRUE(log.join("\n").contains(QStringLiteral("web console: site pt.example.com added")));
    EXPECT_TRUE(
        log.join("\n").contains(QStringLiteral("web console: failed login from 127.0.0.1")));
    // Every file the program keeps, the database and the logs included, in UTF-8 and UTF-16.
    QDirIterator files(sandbox_.Path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = sandbox_.Read(files.next());
        for (const QString& secret : secrets) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << files.filePath().toStdString();
            // mid(2) drops the mark, so the UTF-16LE form is matched at any point in the file.
            EXPECT_FALSE(bytes.contains(Utf16LeWithMark(secret).mid(2)))
                << files.filePath().toStdString();
        }
    }
}
