#pragma once

// What the publishing tests share: a sandbox with the logs open, a small .torrent, a bridge that
// writes PostLog directly, and the publisher's run state reset around each test.

#include "config/main_window_bridge.h"
#include "config/run_settings.h"
#include "common/http_test_server.h"
#include "common/recording_message_box.h"
#include "common/sandbox.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A bencoded single-file torrent (the piece hash need not match any content to be loaded).
QByteArray SmallTorrent(const QByteArray& name, qint64 length = 5);

// The PostLog write of the main window, made at once on the calling thread.
class DirectPostLogBridge : public MainWindowBridge {
public:
    void StartTimers() override {}
    void TorrentMade() override {}
    int UpdatePostLog(const FieldPairList& values, const FieldPairList& keys) override;
};

class PublishTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens SetSeedDirInfo.mdb in the sandbox and installs the PostLog bridge.
    void OpenTestDatabase();
    // PostLog's rows, ordered by content path and site.
    TextRowList PostLogRows() const;
    // magnet.log's lines so far.
    QStringList LogLines() const;
    // Writes tesspar.ini in the program folder.
    void WriteSettings(const QByteArray& ini) const;
    // A site record for the loopback server.
    static SiteRecord Site(const QString& domain, int siteType, const QString& account = "user",
                        const QString& password = "secret");
    // The requests' targets in order.
    static QStringList Targets(const QList<TestRequest>& requests);

    Sandbox sandbox_;
    RecordingMessageBox messages_;
    HttpTestServer server_;
    DirectPostLogBridge bridge_;
};

// True when `lines` holds `wanted` in this order (other lines may come between).
::testing::AssertionResult HasInOrder(const QStringList& lines, const QStringList& wanted);
