/*
 * Checks how the publishing engine posts a release to site types 1 and 2 by rebuilding, byte for
 * byte, the multipart body each type should send and comparing it with what the loopback site
 * received. SetUp writes one 1.5 GiB single-file torrent under a Chinese path and keeps the facts
 * read from it, so the expected forms quote the same name and magnet link the engine uses. Each
 * case makes the site a GB or UTF-8 site, either by a probe answer on the type's login target or
 * by storing the charset mode, then calls Post and inspects only the requests recorded after the
 * count taken before it.
 */
#include "publish/site_charset.h"
#include "publish/site_types.h"
#include "site_test_support.h"

namespace {

// The boundary line of the type 1 form; the Content-Type header expected below gives the same
// boundary with two dashes fewer, as multipart delimiters are "--" plus the boundary.
const QString kDelimiter1 = QStringLiteral("-----------------------------8da013e013a");
// The type 2 boundary line, used the same way with its own boundary.
const QString kDelimiter2 = QStringLiteral("-----------------------------7da399271603de");

// 한 is not in GBK: type 1 sends the title straight in the site's charset, type 2 makes its parts
// in the code page first.
const QString kTitle = QStringLiteral("中文标题 한 Title&1");

// Keeps one torrent and its facts for all tests; the two helpers rebuild the exact body each site
// type must send for it.
class TorrentSitesTest : public SiteTypeTest {
protected:
    void SetUp() override {
        SiteTypeTest::SetUp();
        // 1610612736 bytes is 1.5 × 1024³, which the type 1 form must show as 1.50GB; the announce
        // URL holds ? and &, so the magnet link in the facts carries a tracker part that needs
        // escaping.
        torrent_ = WriteTorrent(
            QStringLiteral("种子/影片.torrent"),
            TorrentOfSize("影片.Film", 1610612736, "http://t.example/a?x=1&y=2"), &facts_);
    }

    // The whole type 1 body is one text converted at once by InSiteCharset, so on a UTF-8 site the
    // title's 한 is kept; the form ends after topic_data with three line breaks and no closing
    // delimiter. size is passed in as text rather than computed here.
    QByteArray TorrentSiteForm(const QString& size, int mode) const {
        const QString form =
            kDelimiter1 + "\r\nContent-Disposition: form-data; name=\"topic_title\"\r\n\r\n" +
            kTitle + "\r\n" + kDelimiter1 +
            "\r\nContent-Disposition: form-data; name=\"class_id\"\r\n\r\n7" + "\r\n" +
            kDelimiter1 + "\r\nContent-Disposition: form-data; name=\"topic_magnet\"\r\n\r\n" +
            facts_.magnetLink + "\r\n" + kDelimiter1 +
            "\r\nContent-Disposition: form-data; name=\"file_size\"\r\n\r\n" + size + "\r\n" +
            kDelimiter1 + "\r\nContent-Disposition: form-data; name=\"topic_data\"\r\n\r\n" +
            kTitle + "\r\n\r\n\r\n";
        return InSiteCharset(form, mode);
    }

    // Unlike type 1, the text before and after the torrent passes through the code page
    // (ViaCodePage) and the torrent's raw bytes sit between them unconverted. fileName is separate
    // from torrentPath so a test can expect the escaped name the engine puts in the filename
    // parameter.
    QByteArray BtMasterBody(const QString& torrentPath, const QString& fileName,
                            const TorrentFacts& facts, int mode) const {
        const QString head =
            kDelimiter2 + "\r\nContent-Disposition: form-data; name=\"op\"\r\n\r\nupload\r\n" +
            kDelimiter2 + "\r\nContent-Disposition: form-data; name=\"sort_id\"\r\n\r\n7\r\n" +
            kDelimiter2 + "\r\nContent-Disposition: form-data; name=\"bt_file\"; filename=\"" +
            fileName + "\"\r\nContent-Type: application/x-bittorrent\r\n\r\n";
        const QString tail =
            "\r\n" + kDelimiter2 + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n" +
            kTitle + "\r\n" + kDelimiter2 +
            "\r\nContent-Disposition: form-data; name=\"intro\"\r\n\r\n" + facts.name +
            "\r\n磁力链接：" + facts.magnetLink + "\r\n" + kDelimiter2 +
            "\r\nContent-Disposition: form-data; name=\"team_resource\"\r\n\r\n1\r\n" + kDelimiter2;
        // EXPECT instead of ASSERT because gtest's ASSERT cannot be used in a function that
        // returns a value; an unreadable file then still shows up as a body mismatch.
        QFile file(torrentPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return ViaCodePage(head, mode) + file.readAll() + ViaCodePage(tail, mode);
    }

    QString torrent_;
    TorrentFacts facts_;
};

// For each charset the site answers the type 1 probe target so the engine learns the mode; the
// post to do.php must be the attempt's third request and carry only the two headers the engine
// sets itself. The /bt domain shows its path prefix is kept in the post target.
TEST_F(TorrentSitesTest, TypeOnePostsItsFormInTheSiteCharset) {
    struct Case {
        int mode;
        QString domain;
        QByteArray prefix;
    };
    const Case cases[] = {{1, "127.0.0.1", ""}, {2, "127.0.0.1/bt", "/bt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FreshRun();
        Serve({{c.prefix + "/logging.php?op=logging", TestResponse::With(200, ProbePage(c.mode))}});
        // Requests before this count belong to earlier cases; mid(before) keeps only this
        // attempt's.
        const int before = server_.RequestCount();

        EXPECT_EQ(Post(Site(c.domain, 1), kTitle, torrent_), 1);

        const QList<TestRequest> requests = server_.Requests().mid(before);
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests[2].method, "POST");
        EXPECT_EQ(requests[2].target, c.prefix + "/do.php?op=post");
        EXPECT_EQ(OwnHeaders(requests[2]),
                  HeaderBlock("Accept-Language: zh-cn\r\n"
                              "Content-Type: multipart/form-data; "
                              "boundary=---------------------------8da013e013a"));
        // 1.50GB: 1610612736 / 1024³ = 1.5, written with two decimals.
        EXPECT_EQ(requests[2].body, TorrentSiteForm(QStringLiteral("1.50GB"), c.mode));
    }
    // The loop's last case is the UTF-8 site, whose body was converted straight from Unicode, so 한
    // survives there as UTF-8 bytes.
    EXPECT_TRUE(server_.Requests().last().body.contains(QStringLiteral("한").toUtf8()));
}

// Pins SizeText's unit choice and rounding and checks the same text reaches the form. Exactly
// 1073741824 bytes (1 GiB) stays in MB as 1024.00MB, while 1074790400 (1 GiB plus 1 MiB) becomes
// 1.00GB, so GB starts only above 1 GiB; 123456789 / 1048576 ≈ 117.737 rounds to 117.74MB.
TEST_F(TorrentSitesTest, TypeOneSizeTexts) {
    struct Case {
        qint64 bytes;
        QString text;
    };
    const Case cases[] = {
        {1610612736, "1.50GB"}, {524288000, "500.00MB"}, {1073741824, "1024.00MB"},
        {1074790400, "1.00GB"}, {734003200, "700.00MB"}, {123456789, "117.74MB"},
    };
    // The mode is stored up front, so no probe answer is served in this loop.
    publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SizeText(c.bytes), c.text);
        const QString path =
            WriteTorrent(QStringLiteral("size.torrent"), TorrentOfSize("size", c.bytes));

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 1), QStringLiteral("t"), path), 1);

        // The size text is ASCII, so its Latin-1 bytes are the same in the UTF-8 body.
        EXPECT_TRUE(server_.Requests().last().body.contains("name=\"file_size\"\r\n\r\n" +
                                                            c.text.toLatin1() + "\r\n"));
    }
}

// Type 2 sends the torrent under its full local path as the file name, with every text part passed
// through the code page for both charsets; the probe sits on user.php?o=login and the post goes to
// user.php.
TEST_F(TorrentSitesTest, TypeTwoUploadsTheTorrentUnderItsFullLocalPath) {
    struct Case {
        int mode;
        QString domain;
        QByteArray prefix;
    };
    const Case cases[] = {{1, "127.0.0.1/bt", "/bt"}, {2, "127.0.0.1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FreshRun();
        Serve({{c.prefix + "/user.php?o=login", TestResponse::With(200, ProbePage(c.mode))}});
        const int before = server_.RequestCount();

        EXPECT_EQ(Post(Site(c.domain, 2), kTitle, torrent_), 1);

        const QList<TestRequest> requests = server_.Requests().mid(before);
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests[2].target, c.prefix + "/user.php");
        EXPECT_EQ(OwnHeaders(requests[2]),
                  HeaderBlock("Accept: */*\r\n"
                              "Content-Type: multipart/form-data; "
                              "boundary=---------------------------7da399271603de"));
        // The same path is both the file read and the expected file name.
        EXPECT_EQ(requests[2].body, BtMasterBody(torrent_, torrent_, facts_, c.mode));
        // Holds only while every character of the path survives the code page; the title's 한 does
        // not, which the next check relies on.
        EXPECT_TRUE(requests[2].body.contains(InSiteCharset(torrent_, c.mode)));
        // The parts pass through the code page, also for a UTF-8 site.
        EXPECT_FALSE(requests[2].body.contains(QStringLiteral("한").toUtf8()));
    }
}

// A quote or CRLF in the file name must not end the filename parameter or start a new header line:
// the engine sends %22 and %0D%0A in their place, while the torrent bytes are unchanged.
TEST_F(TorrentSitesTest, TypeTwoKeepsAQuoteOrLineBreakOfTheFileNameInsideTheParameter) {
    publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), 1);
    TorrentFacts facts;
    const QString path = WriteTorrent(QStringLiteral("say \"hi\"\r\nX-Part: 1.torrent"),
                                      TorrentOfSize("hi", 5), &facts);

    EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 2), kTitle, path), 1);

    // The expected name is the path with each " turned into %22 and each \r\n pair into %0D%0A,
    // the same order of replacements the engine's output is compared against.
    QString sent = path;
    sent.replace(QStringLiteral("\""), QStringLiteral("%22"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("%0D%0A"));
    EXPECT_EQ(server_.Requests().last().body, BtMasterBody(path, sent, facts, 1));
}

// A 403 on the post target makes Post return 0 for both types; the log then ends with a setevent
// line preceded by the type's own failure line, and the last request must be the refused post, so
// nothing follows it.
TEST_F(TorrentSitesTest, AFailedPostEndsTheAttemptWithZero) {
    struct Case {
        int siteType;
        QByteArray target;
        QString lastLine;  // the last line before the attempt's end
    };
    const Case cases[] = {
        {1, "/do.php?op=post", "127.0.0.1 提交数据出错：403"},
        {2, "/user.php", "发贴失败！"},
    };
    // Mode 2 is stored once for both cases instead of serving a probe page.
    publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.siteType);
        Serve({{c.target, TestResponse::With(403, "denied")}});

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), c.siteType), kTitle, torrent_), 0);

        const QStringList lines = LogLines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_TRUE(lines.last().startsWith("setevent ")) << lines.last().toStdString();
        EXPECT_EQ(lines[lines.size() - 2], c.lastLine);
        EXPECT_EQ(QString::fromUtf8(server_.Requests().last().target), QString::fromUtf8(c.target));
    }
}

}  // namespace
