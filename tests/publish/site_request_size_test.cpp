#include "config/post_settings.h"
#include "publish/body_buffer.h"
#include "publish/site_charset.h"
#include "site_test_support.h"

namespace {

using SiteRequestSizeTest = SiteTypeTest;

// A request that would not fit into the 2 MB body is never sent cut short: the attempt ends
// before it, with a line that names the release.
TEST_F(SiteRequestSizeTest, ARequestLargerThanTheBodyIsNotSent) {
    // About 2.2 MB of piece hashes: a loadable .torrent that alone is larger than the body.
    const QString large =
        WriteTorrent(QStringLiteral("large.torrent"), SmallTorrent("large", 16384LL * 110000));
    ASSERT_GT(QFileInfo(large).size(), BodyBuffer::kCapacity);
    const QString small = WriteTorrent(QStringLiteral("small.torrent"), SmallTorrent("small"));
    PostSettings withLargeNfo;
    withLargeNfo.nfo =
        sandbox_.Write(QStringLiteral("large.nfo"), QByteArray(BodyBuffer::kCapacity - 100, 'n'));
    struct Case {
        int siteType;
        QString torrent;
        PostSettings post;
        QStringList targets;  // after the login
    };
    const Case cases[] = {
        {2, large, {}, {}},
        {3, large, {}, {"/forumdisplay.php?fid=7", "/misc.php?action=swfupload&operation=config"}},
        {4, large, {}, {}},
        {4, small, withLargeNfo, {}},
    };
    publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.siteType);
        const int before = server_.RequestCount();

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), c.siteType), QStringLiteral("t"),
                       c.torrent, &c.post),
                  0);

        EXPECT_EQ(Targets(server_.Requests().mid(before + 1)), c.targets);
        const QStringList lines = LogLines();
        EXPECT_EQ(lines[lines.size() - 2], "请求过大，未发送：" + c.torrent);
    }
}

}  // namespace
