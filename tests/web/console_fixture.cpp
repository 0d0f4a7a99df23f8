/*
 * Fixture for web console tests. Each test gets a sandbox with a password key file, an open
 * database and a web_password file for kTestPassword, then a console listening on loopback at a
 * port the system picks. Helpers log clients in, add post log rows and read tables. The stored
 * password is made once and its bytes are reused in every test.
 */
#include "console_fixture.h"

#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"
#include "web/web_password.h"

#include <QFile>
#include <QTemporaryDir>

// Stores the password into a temporary folder on the first call and keeps the file bytes in a
// function-local static, whose initialisation C++ runs only once. An empty result means storing or
// reading failed, which SetUp asserts against.
QByteArray TestPasswordFile() {
    static const QByteArray hash = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("web_password"));
        if (!StoreWebPassword(kTestPassword.toUtf8(), path).isEmpty()) return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return hash;
}

void ConsoleTest::SetUp() {
    // The key file is set before the database opens, and TearDown sets it back to empty.
    SetPasswordKeyFile(sandbox_.File(QStringLiteral("key")));
    ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1);
    ASSERT_FALSE(TestPasswordFile().isEmpty());
    // Copies the prepared bytes in, so each test starts with the same password without storing it
    // again.
    sandbox_.Write(QStringLiteral("web_password"), TestPasswordFile());
    StartConsole();
}

void ConsoleTest::TearDown() {
    // The console is destroyed before the database it reads from is closed.
    console_.reset();
    CloseDatabase();
    SetPasswordKeyFile(QString());
}

WebConsoleSettings ConsoleTest::LoopbackSettings() {
    WebConsoleSettings settings;
    settings.enabled = true;
    settings.bind = QStringLiteral("127.0.0.1");
    // Port 0 lets the system choose a free port, and Url() then reports the one in use.
    settings.port = 0;
    return settings;
}

void ConsoleTest::StartConsole(WebConsoleSettings settings) {
    // The old console is destroyed before the new one is built, so two never exist at once.
    console_.reset();
    console_ = std::make_unique<WebConsole>(host_, settings, clock_.AsConsoleClock());
    const QString error = console_->Start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(console_->IsListening());
}

QString ConsoleTest::BaseUrl() const {
    QString url = console_->Url();
    url.chop(1);  // the paths begin with "/"
    return url;
}

std::unique_ptr<ConsoleClient> ConsoleTest::LoggedIn() const {
    auto client = std::make_unique<ConsoleClient>(BaseUrl());
    const Reply reply = client->Login(kTestPassword);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. The client
    // is returned even after a failed login, so the test goes on and reports.
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_FALSE(client->sessionCookie.isEmpty());
    EXPECT_FALSE(client->csrfToken.isEmpty());
    return client;
}

void ConsoleTest::AddPostLogRow(const QString& torrent, const QString& content,
                                const QString& published, const QString& board, const QString& site,
                                const QString& added) {
    FieldPairList values = {{QStringLiteral("种子路径"), torrent},
                            {QStringLiteral("文件路径"), content},
                            {QStringLiteral("已发布"), published},
                            {QStringLiteral("CID"), board},
                            {QStringLiteral("网站"), site}};
    // The added time column is included only when a value is given.
    if (!added.isEmpty()) values.append({QStringLiteral("添加时间"), added});
    ASSERT_EQ(SaveRecord(values, kPostLogTable, nullptr, 0), 1);
}

QList<QStringList> ConsoleTest::TableRows(const QString& table) const {
    return SelectRows(QStringLiteral("select * from [%1]").arg(table));
}

// Lists each required header that is missing or has another value, with what was received, joined
// by "; ". The result is empty when all three match.
QString MissingSecurityHeaders(const Reply& reply) {
    QStringList missing;
    const std::pair<QByteArray, QByteArray> required[] = {
        {"Content-Security-Policy", "default-src 'self'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
    };
    for (const auto& [name, value] : required) {
        if (reply.Header(name) != value)
            missing.append(QString::fromLatin1(name + ": " + reply.Header(name)));
    }
    return missing.join(QStringLiteral("; "));
}
