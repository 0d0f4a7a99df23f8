#pragma once

// What the publishing tests share: a sandbox with the logs open, a small .torrent, and a publisher
// with the state of a fresh run for each test.

#include "common/http_test_server.h"
#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "config/options.h"
#include "config/post_settings.h"
#include "config/run_config.h"
#include "data/field_pair.h"
#include "publish/post_to_site.h"
#include "publish/publisher.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A bencoded single-file torrent (the piece hash need not match any content to be loaded).
QByteArray SmallTorrent(const QByteArray& name, qint64 length = 5);

class PublishTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens SetSeedDirInfo.mdb in the sandbox.
    void OpenTestDatabase();
    // A publisher as at the start of a run (no site known, nothing seeded), with the waits
    // shortened and the sites reached on the loopback server.
    void FreshRun();
    // What PostToSite needs of the run.
    PostContext Context() { return PostContext{publisher_->Sites(), latest_, {}}; }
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
    Options options_;
    LatestPostSettings latest_;
    RunConfig config_;  // the sites the automatic pass knows
    std::unique_ptr<Publisher> publisher_;
};

// True when `lines` holds `wanted` in this order (other lines may come between).
::testing::AssertionResult HasInOrder(const QStringList& lines, const QStringList& wanted);
