/*
 * Tests site type 4, the tracker upload: the engine posts a multipart form built from a
 * PostSettings record, with the torrent and an optional .nfo file inside, then finds the download
 * address in a refresh line, following a redirect first when there is one, and downloads the
 * torrent back. UploadBody rebuilds the expected body from the same record, so a test can change
 * one field and still compare byte for byte. Cases cover both charsets, the answers that decide
 * success or failure with their log lines, Post_error.log, and how a missing .nfo is dropped from
 * the upload and from the shared record latest_.
 */
#include "config/post_settings.h"
#include "publish/site_charset.h"
#include "site_test_support.h"

namespace {

// The upload's boundary line; kUploadHeaders names the same boundary with two dashes fewer.
const QString kDelimiter = QStringLiteral("-----------------------------7da1092c50342");
const QByteArray kUploadHeaders =
    "Accept: text/*\r\nContent-Type: multipart/form-data; "
    "boundary=---------------------------7da1092c50342";
// A page whose meta refresh points, relative to the page, at download.php?id=9&passkey=ab; every
// success case expects a request to that target, with the site's path prefix when there is one.
const QByteArray kRefreshPage =
    "<html><head><meta http-equiv=\"refresh\" "
    "content=\"1;url=download.php?id=9&passkey=ab\"/></head></html>";

// "\r\n", the delimiter line, the field's head and its value.
QString Field(const QString& key, const QString& value) {
    // Each field begins with the line break that ends the previous part, so a chain of Field calls
    // needs a trailing "\r\n" plus delimiter to close its last value, as UploadBody adds.
    return "\r\n" + kDelimiter + "\r\nContent-Disposition: form-data; name=\"" + key +
           "\"\r\n\r\n" + value;
}

class TrackerUploadTest : public SiteTypeTest {
protected:
    void SetUp() override {
        SiteTypeTest::SetUp();
        torrent_ = WriteTorrent(QStringLiteral("发布/影片.torrent"), TorrentOfSize("影片", 5));
        // Ten bytes given with an explicit length, including \x01 and \xff, which a text
        // conversion would alter; finding them unchanged in the body shows the .nfo is sent raw.
        nfo_ = sandbox_.Write(QStringLiteral("发布/影片.nfo"), QByteArray("NFO\x01\xff text", 10));
        // Fields get values of their own kinds, some non-ASCII and descr with a CRLF inside, so a
        // field sent from the wrong member, in the wrong charset or in the wrong order changes the
        // body.
        post_.name = QStringLiteral("中文名");
        post_.enname = QStringLiteral("English.Name");
        post_.descr = QStringLiteral("简介\r\n第二行");
        post_.poster = QStringLiteral("http://img.example/p.jpg");
        post_.imdb = QStringLiteral("tt0111161");
        post_.imdburl = QStringLiteral("http://www.imdb.com/title/tt0111161/");
        post_.subtitle = QStringLiteral("副标题");
        post_.strip = QStringLiteral("s");
        post_.type = QStringLiteral("1");
        post_.typemedium = QStringLiteral("m");
        post_.typecodec = QStringLiteral("c");
        post_.typeaudio = QStringLiteral("a");
        post_.typeresolution = QStringLiteral("r");
        post_.genre = QStringLiteral("剧情");
        post_.movie = QStringLiteral("mv");
        post_.request = QStringLiteral("rq");
        post_.uplver = QStringLiteral("yes");
        post_.vip = QStringLiteral("v");
        post_.scene = QStringLiteral("no");
        post_.countstats = QStringLiteral("yes");
        post_.timelimits = QStringLiteral("0");
        post_.dlpercentor = QStringLiteral("1.00");
        post_.multiplicator = QStringLiteral("1.00");
        post_.nfo = nfo_;
    }

    // The upload's body as the tracker's form sends it, field by field in the form's order.
    QByteArray UploadBody(const PostSettings& post, int mode) const {
        // MAX_FILE_SIZE 2097152 (2 × 1024 × 1024) and the torrent part come first; the torrent's
        // file name is its full local path.
        const QString head =
            kDelimiter +
            "\r\nContent-Disposition: form-data; name=\"MAX_FILE_SIZE\"\r\n\r\n2097152\r\n" +
            kDelimiter + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            torrent_ + "\"\r\nContent-Type: application/x-bittorrent\r\n\r\n";
        // The nfo part sits between subtitle and strip with the .nfo path as its file name; an
        // empty path gives filename="" followed by no content.
        const QString middle = Field("name", post.name) + Field("enname", post.enname) +
                               Field("descr", post.descr) + Field("poster", post.poster) +
                               Field("imdb", post.imdb) + Field("imdburl", post.imdburl) +
                               Field("subtitle", post.subtitle) + "\r\n" + kDelimiter +
                               "\r\nContent-Disposition: form-data; name=\"nfo\"; filename=\"" +
                               post.nfo + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        const QString last =
            Field("strip", post.strip) + Field("type", post.type) +
            Field("typemedium", post.typemedium) + Field("typecodec", post.typecodec) +
            Field("typeaudio", post.typeaudio) + Field("typeresolution", post.typeresolution) +
            Field("genre", post.genre) + Field("movie[]", post.movie) +
            Field("request", post.request) + Field("uplver", post.uplver) + Field("vip", post.vip) +
            Field("scene", post.scene) + Field("countstats", post.countstats) +
            Field("timelimits", post.timelimits) + Field("dlpercentor", post.dlpercentor) +
            Field("multiplicator", post.multiplicator) + "\r\n" + kDelimiter;
        // Reads the fixed sandbox file, so this helper fits only the .nfo written in SetUp or
        // none.
        const QByteArray nfoBytes =
            post.nfo.isEmpty() ? QByteArray() : sandbox_.Read("发布/影片.nfo");
        // Text parts go through the code page for both charsets; the torrent and .nfo bytes are
        // inserted as they are on disk.
        return ViaCodePage(head, mode) + sandbox_.Read("发布/影片.torrent") +
               ViaCodePage(middle, mode) + nfoBytes + ViaCodePage(last, mode);
    }

    // An absolute address on the loopback server, for Location headers that point back at it.
    QByteArray Url(const QByteArray& path) const { return "http://" + server_.HostPort() + path; }

    QString torrent_;
    QString nfo_;
    PostSettings post_;
};

// For both charsets the upload is the attempt's third request: a POST to takeupload.php answered
// by a 302, a GET of the Location page, whose refresh line names the download, then a POST with an
// empty body to download.php. The /pt domain shows the prefix is kept when the refresh URL is
// resolved.
TEST_F(TrackerUploadTest, UploadsFollowsTheRedirectAndDownloadsTheTorrentBack) {
    struct Case {
        int mode;
        QString domain;
        QByteArray prefix;
    };
    const Case cases[] = {{1, "127.0.0.1/pt", "/pt"}, {2, "127.0.0.1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FreshRun();
        Serve({
            {c.prefix + "/login.php?returnto=%2F", TestResponse::With(200, ProbePage(c.mode))},
            {c.prefix + "/takeupload.php",
             TestResponse::With(302, "",
                                {{"Location", Url(c.prefix + "/details.php?id=9&uploaded=1")}})},
            {c.prefix + "/details.php?id=9&uploaded=1", TestResponse::With(200, kRefreshPage)},
        });
        const int before = server_.RequestCount();

        // The title argument does not appear in the expected body; the form's values come from
        // post_.
        EXPECT_EQ(Post(Site(c.domain, 4), QStringLiteral("unused"), torrent_, &post_), 1);

        const QList<TestRequest> requests = server_.Requests().mid(before);
        // Five requests: two before the upload, the upload, the redirect target and the download.
        ASSERT_EQ(requests.size(), 5);
        EXPECT_EQ(
            Targets(requests.mid(2)),
            (QStringList{c.prefix + "/takeupload.php", c.prefix + "/details.php?id=9&uploaded=1",
                         c.prefix + "/download.php?id=9&passkey=ab"}));
        EXPECT_EQ(requests[2].method, "POST");
        EXPECT_EQ(OwnHeaders(requests[2]), HeaderBlock(kUploadHeaders));
        EXPECT_EQ(requests[2].body, UploadBody(post_, c.mode));
        EXPECT_EQ(requests[3].method, "GET");
        EXPECT_EQ(requests[4].method, "POST");
        EXPECT_EQ(OwnHeaders(requests[4]), HeaderBlock("Accept: */*"));
        EXPECT_EQ(requests[4].body, "");
    }
}

// Each case sets what takeupload.php and the pages after it answer, then checks the result (1
// success, -1 failure), the targets requested and the log line before the attempt's end.
TEST_F(TrackerUploadTest, WhatTheAnswersSayDecidesTheResult) {
    const TestResponse refreshHere = TestResponse::With(200, kRefreshPage);
    const TestResponse mySqlError =
        TestResponse::With(200, "<html><head><title>MySQL 错误</title></head>" + kRefreshPage);
    struct Case {
        const char* what;
        int mode;
        Routes routes;
        QStringList targets;  // after the login
        int result;
        QString line;  // the last line before the attempt's end
    };
    const QStringList uploadOnly = {"/takeupload.php"};
    const QStringList uploadAndDownload = {"/takeupload.php", "/download.php?id=9&passkey=ab"};
    // Success needs a refresh line, found either in the upload's own answer or in the page a
    // Location points to, relative Locations included; a MySQL error title fails the attempt only
    // on a UTF-8 site, while a GB site downloads as usual.
    const Case cases[] = {
        {"refresh line in the upload's own answer",
         2,
         {{"/takeupload.php", refreshHere}},
         uploadAndDownload,
         1,
         "127.0.0.1 http响应：200"},
        {"relative Location",
         2,
         {{"/takeupload.php", TestResponse::With(302, "", {{"Location", "details.php?id=9"}})},
          {"/details.php?id=9", refreshHere}},
         {"/takeupload.php", "/details.php?id=9", "/download.php?id=9&passkey=ab"},
         1,
         "127.0.0.1 http响应：200"},
        {"no refresh line",
         2,
         {{"/takeupload.php", TestResponse::With(200, "<p>upload failed</p>")}},
         uploadOnly,
         -1,
         "转向地址未捕获到！"},
        {"Location page missing",
         2,
         {{"/takeupload.php", TestResponse::With(302, "", {{"Location", Url("/gone.php")}})},
          {"/gone.php", TestResponse::With(404)}},
         {"/takeupload.php", "/gone.php"},
         -1,
         "寻找转向地址失败！"},
        {"download refused",
         2,
         {{"/takeupload.php", refreshHere},
          {"/download.php?id=9&passkey=ab", TestResponse::With(404)}},
         uploadAndDownload,
         -1,
         "下载种子失败！"},
        {"MySQL error on a UTF-8 site",
         2,
         {{"/takeupload.php", mySqlError}},
         uploadOnly,
         -1,
         "MySql错误，可能已经有相关资源存在！"},
        {"MySQL error on a GB site is not looked for",
         1,
         {{"/takeupload.php", mySqlError}},
         uploadAndDownload,
         1,
         "127.0.0.1 http响应：200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is stored per case because the cases differ in charset.
        publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), c.mode);
        Serve(c.routes);
        const int before = server_.RequestCount();

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 4), QStringLiteral("t"), torrent_, &post_),
                  c.result);

        // before + 1 leaves out the attempt's first request, so the listed targets start at the
        // upload.
        EXPECT_EQ(Targets(server_.Requests().mid(before + 1)), c.targets);
        const QStringList lines = LogLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[lines.size() - 2], c.line);
    }
}

// The upload fails once with an HTTP error and once with a connection closed before any answer;
// each must return -1, log the fixed failure line and add exactly one line to Post_error.log.
TEST_F(TrackerUploadTest, AFailedUploadWritesTheReasonToPostErrorLog) {
    struct Case {
        const char* what;
        TestResponse response;
        bool systemText;  // the transfer's error text rather than the exchange's line
    };
    const Case cases[] = {
        {"refused", TestResponse::With(500, "error"), false},
        {"closed without answer", TestResponse::Of(TestResponse::Kind::Close), true},
    };
    publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve({{"/takeupload.php", c.response}});
        // Post_error.log grows across cases, so only lines added after this count are checked.
        const qsizetype errorsBefore = PostErrorLines().size();

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 4), QStringLiteral("t"), torrent_, &post_),
                  -1);

        const QStringList lines = LogLines();
        EXPECT_EQ(lines[lines.size() - 2], "发贴失败！");
        const QStringList errors = PostErrorLines().mid(errorsBefore);
        ASSERT_EQ(errors.size(), 1);
        // A closed connection has no status code, so the reason recorded is the transfer's own
        // error text.
        if (c.systemText) {
            EXPECT_TRUE(HasInOrder(lines, {"127.0.0.1 catch异常！  lasterror:52"}));
            EXPECT_TRUE(errors[0].contains("Empty reply")) << errors[0].toStdString();
        } else {
            EXPECT_EQ(errors[0], "127.0.0.1 提交数据出错：500");
        }
        EXPECT_EQ(server_.Requests().last().target, "/takeupload.php");
    }
}

// No record is passed to Post, so the attempt reads latest_; its .nfo path does not exist, so the
// upload carries an empty nfo part and the shared record's nfo is cleared while the other fields
// stay.
TEST_F(TrackerUploadTest, AReleaseWithoutNfoSendsAnEmptyNfoPart) {
    // Through the shared record, which forgets the missing path; an own record forgets it too.
    const QString missing = sandbox_.File(QStringLiteral("发布/gone.nfo"));
    post_.nfo = missing;
    latest_.Update([this](PostSettings& shared) { shared = post_; });
    publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), 1);
    Serve({{"/takeupload.php", TestResponse::With(200, kRefreshPage)}});

    EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 4), QStringLiteral("t"), torrent_), 1);

    PostSettings without = post_;
    without.nfo.clear();
    const QList<TestRequest> requests = server_.Requests();
    // Three requests: one before the upload, the upload, and the download named by the refresh
    // page.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].body, UploadBody(without, 1));
    EXPECT_TRUE(requests[1].body.contains(
        "name=\"nfo\"; filename=\"\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n"));
    EXPECT_EQ(latest_.Get().nfo, QString());
    EXPECT_EQ(latest_.Get().name, post_.name);
}

// Every target answers with the refresh page; the request to takelogin.php, made before the
// upload, sets the shared nfo to the real file as a newer release would.
TEST_F(TrackerUploadTest, TheSharedRecordKeepsANewerReleasesNfo) {
    // The attempt took its copy when it began; a release prepared since then keeps its .nfo.
    post_.nfo = sandbox_.File(QStringLiteral("发布/gone.nfo"));
    latest_.Update([this](PostSettings& shared) { shared = post_; });
    publisher_->Sites().StoreCharsetMode(QStringLiteral("127.0.0.1"), 1);
    server_.SetHandler([this](const TestRequest& request) {
        if (request.target == "/takelogin.php")
            latest_.Update([this](PostSettings& shared) { shared.nfo = nfo_; });
        return TestResponse::With(200, kRefreshPage);
    });

    EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 4), QStringLiteral("t"), torrent_), 1);

    // The upload still uses the attempt's own copy with the missing path, so its nfo part is
    // empty.
    EXPECT_TRUE(server_.Requests().value(1).body.contains("name=\"nfo\"; filename=\"\"\r\n"));
    // Clearing the missing path did not overwrite the newer value.
    EXPECT_EQ(latest_.Get().nfo, nfo_);
}

}  // namespace
