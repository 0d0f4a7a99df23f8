#pragma once

#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "console_client.h"
#include "fake_host.h"
#include "web/web_console.h"

#include <QJsonArray>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>

// The console's clock, moved by the test.
class FakeClock {
public:
    std::chrono::steady_clock::time_point Now() const {
        std::lock_guard lock(lock_);
        return now_;
    }
    void Advance(std::chrono::seconds by) {
        std::lock_guard lock(lock_);
        now_ += by;
    }
    ConsoleClock AsConsoleClock() {
        return [this] { return Now(); };
    }

private:
    mutable std::mutex lock_;
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

inline const QString kTestPassword = QStringLiteral("correct horse battery staple");

// The hash of kTestPassword as --set-web-password writes it, made once per test program (each
// hash takes a good part of a second).
QByteArray TestPasswordFile();

// A console on 127.0.0.1 on a free port, over a fresh database and program folder in a sandbox,
// with a fake program behind it and the test password set.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // (Re)starts the console with these settings; the default is plain HTTP on loopback.
    void StartConsole(WebConsoleSettings settings = LoopbackSettings());
    static WebConsoleSettings LoopbackSettings();

    QString BaseUrl() const;
    ConsoleClient Client() const { return ConsoleClient(BaseUrl()); }
    // A client logged in with the test password (asserts that the login worked).
    std::unique_ptr<ConsoleClient> LoggedIn() const;

    // A PostLog row; `added` empty lets the database stamp it.
    void AddPostLogRow(const QString& torrent, const QString& content, const QString& published,
                       const QString& board, const QString& site, const QString& added = QString());
    // Every row of a table as text.
    QList<QStringList> TableRows(const QString& table) const;

    Sandbox sandbox_;
    RecordingMessageBox messages_;
    FakeHost host_;
    FakeClock clock_;
    std::unique_ptr<WebConsole> console_;
};

// The messages of the security headers every answer must carry; empty when all are there.
QString MissingSecurityHeaders(const Reply& reply);
