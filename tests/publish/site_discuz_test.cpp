/*
 * Tests posting to a site of type 3 through a local test server that answers each step with a
 * canned page. Forum supplies routes for the login probe, the board page with its form hash, the
 * upload configuration with user id and hash, and the attachment list. UploadBody and Message
 * build the exact bytes expected for the upload and for the final thread. The cases cover both
 * site charsets (mode 1 GBK, mode 2 UTF-8), the special-forum variant and missing tokens. They
 * also cover a verification-code answer and a failure at each step, together with the log lines
 * each leaves.
 */
#include "site_test_support.h"

namespace {

// The multipart delimiter used in the bodies. kUploadHeaders gives the same string without its
// first two dashes as the boundary, since each delimiter line is "--" followed by the boundary.
const QByteArray kDelimiter = "------------gL6cH2gL6ae0GI3ei4ae0gL6Ij5ae0";
const QByteArray kUploadHeaders =
    "Accept: text/*\r\nContent-Type: multipart/form-data; "
    "boundary=----------gL6cH2gL6ae0GI3ei4ae0gL6Ij5ae0";
const QByteArray kFormHeaderBlock =
    "Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";

class DiscuzTest : public SiteTypeTest {
protected:
    void SetUp() override {
        SiteTypeTest::SetUp();
        // The torrent gets a non-ASCII folder and name, and a tracker URL holding "&" and "%41".
        // Its facts are loaded for Message to use.
        torrent_ = WriteTorrent(
            QStringLiteral("发布/电影.2010.torrent"),
            TorrentOfSize("电影.Movie.2010", 5, "http://tracker.example/announce?a=1&b=%41"),
            &facts_);
    }

    // A forum under `prefix` whose answers give every token; the attachment list has two entries.
    Routes Forum(const QByteArray& prefix, int mode) const {
        // The probe page sets the charset mode. The attachment list's two links differ in the
        // letter case of the function name, and the posted thread uses 55, the second link's id.
        return {
            {prefix + "/logging.php?action=login", TestResponse::With(200, ProbePage(mode))},
            {prefix + "/forumdisplay.php?fid=7",
             TestResponse::With(200,
                                "<input type=\"hidden\" name=\"formhash\" value=\"abcd1234\" />")},
            {prefix + "/misc.php?action=swfupload&operation=config",
             TestResponse::With(
                 200, "<parameter><userid>42</userid><hash>9f8e7d6c5b</hash></parameter>")},
            {prefix + "/ajax.php?action=attachlist&inajax=1&ajaxtarget=attachlist",
             TestResponse::With(200,
                                "<a onclick=\"insertAttachTag('54')\">a</a>"
                                "<a onclick=\"InsertAttachTag('55')\">b</a>")},
        };
    }

    // The upload's body as the forum's uploader sends it: N is the .torrent's file name.
    QByteArray UploadBody(const QString& uid, const QString& hash, int mode) const {
        const QString d = QString::fromLatin1(kDelimiter);
        const QString n = QStringLiteral("电影.2010.torrent");
        const QString head =
            d + "\r\nContent-Disposition: form-data; name=\"Filename\"\r\n\r\n" + n + "\r\n" + d +
            "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n" + uid + "\r\n" + d +
            "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n" + n + "\r\n" + d +
            "\r\nContent-Disposition: form-data; name=\"hash\"\r\n\r\n" + hash + "\r\n" + d +
            "\r\nContent-Disposition: form-data; name=\"proid\"\r\n\r\n0\r\n" + d +
            "\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"" + n +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        // Only the text part passes through ViaCodePage. The .torrent bytes follow unchanged, then
        // the Upload field and the final delimiter.
        return ViaCodePage(head, mode) + sandbox_.Read(QStringLiteral("发布/电影.2010.torrent")) +
               "\r\n" + kDelimiter +
               "\r\nContent-Disposition: form-data; name=\"Upload\"\r\n\r\nSubmit Query\r\n" +
               kDelimiter;
    }

    // A plain forum wraps the magnet link in [magnet] and the attachment id in [attach]; a special
    // forum puts both inside [hide] instead.
    QString Message(const QString& attachId, bool special) const {
        return QStringLiteral("内容简介：") + facts_.name + QStringLiteral("\r\n磁力链接：") +
               (special ? "[hide]" + facts_.magnetLink + "[/hide]"
                        : "[magnet]" + facts_.magnetLink + "[/magnet]") +
               "\r\n" +
               (special ? "[hide][attach]" + attachId + "[/attach][/hide]"
                        : "[attach]" + attachId + "[/attach]");
    }

    QString torrent_;
    TorrentFacts facts_;
};

TEST_F(DiscuzTest, PostsTheThreadByteForByteInBothCharsets) {
    const QString title = QStringLiteral("中文标题 A&B+C%");
    struct Case {
        int mode;
        QString domain;
        QByteArray prefix;
    };
    // Mode 1 runs under a /bbs prefix and mode 2 at the root, so both URL shapes and both charsets
    // are checked.
    const Case cases[] = {{1, "127.0.0.1/bbs", "/bbs"}, {2, "127.0.0.1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FreshRun();
        Serve(Forum(c.prefix, c.mode));
        // Requests from earlier cases stay in the server's list, so only those after before are
        // checked.
        const int before = server_.RequestCount();

        EXPECT_EQ(Post(Site(c.domain, 3), title, torrent_), 1);

        const QList<TestRequest> requests = server_.Requests().mid(before);
        ASSERT_EQ(requests.size(), 7);
        // The first two of the seven requests are not checked by target here. The next five are
        // the board page, upload config, upload, attachment list and thread post.
        EXPECT_EQ(
            Targets(requests.mid(2)),
            (QStringList{c.prefix + "/forumdisplay.php?fid=7",
                         c.prefix + "/misc.php?action=swfupload&operation=config",
                         c.prefix + "/misc.php?action=swfupload&operation=upload&simple=1",
                         c.prefix + "/ajax.php?action=attachlist&inajax=1&ajaxtarget=attachlist",
                         c.prefix + "/post.php?action=newthread&fid=7&topicsubmit=yes"}));
        for (const TestRequest& request : requests) EXPECT_EQ(request.method, "POST");

        EXPECT_EQ(OwnHeaders(requests[2]), HeaderBlock(kFormHeaderBlock));
        EXPECT_EQ(requests[2].body, "");
        EXPECT_EQ(OwnHeaders(requests[3]), HeaderBlock("Accept: */*\r\nAccept-Language: zh-CN"));
        EXPECT_EQ(requests[3].body, "");
        EXPECT_EQ(OwnHeaders(requests[4]), HeaderBlock(kUploadHeaders));
        EXPECT_EQ(requests[4].body, UploadBody("42", "9f8e7d6c5b", c.mode));
        EXPECT_EQ(OwnHeaders(requests[5]), HeaderBlock(kUploadHeaders));
        EXPECT_EQ(requests[5].body, "");
        // Only the thread post carries a Referer, and it is the bare host even under the /bbs
        // prefix.
        EXPECT_EQ(OwnHeaders(requests[6]),
                  HeaderBlock("Referer: http://127.0.0.1\r\n" + kFormHeaderBlock));
        // The magnet link's "&" and "%" reach the forum as themselves, like the title's.
        EXPECT_EQ(requests[6].body, "formhash=abcd1234&subject=" + Percent(title, c.mode) +
                                        "&message=" + Percent(Message("55", false), c.mode) +
                                        "&attention_add=1&typeid=206&attachnew[55]");
    }
}

TEST_F(DiscuzTest, OnlyTheConfiguredForumIsSpecialInAnyLetterCase) {
    struct Case {
        QByteArray ini;
        bool special;
    };
    // Three cases: an empty ini, a domain that matches except for letter case, and another host.
    // Only the second makes the post special.
    const Case cases[] = {
        {"", false},
        {"SpecialForumDomain=127.0.0.1/BBS\n", true},
        {"SpecialForumDomain=other.example.org\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        WriteSettings(c.ini);
        FreshRun();
        Serve(Forum("/bbs", 2));

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1/bbs"), 3), QStringLiteral("标题"), torrent_),
                  1);

        // A special forum sends typeid 3 and a price of 2 for the attachment. Otherwise it sends
        // typeid 206 and a bare attachnew entry.
        const QByteArray tail =
            c.special ? "&typeid=3&attachnew[55][price]=2" : "&typeid=206&attachnew[55]";
        EXPECT_EQ(server_.Requests().last().body,
                  "formhash=abcd1234&subject=" + Percent("标题", 2) + "&message=" +
                      Percent(Message("55", c.special), 2) + "&attention_add=1" + tail);
    }
}

TEST_F(DiscuzTest, MissingTokensAreSentEmpty) {
    // A board page without a form hash, a configuration without hash and user id, an attachment
    // list without entries: the thread is still posted.
    Serve({{"/logging.php?action=login", TestResponse::With(200, ProbePage(1))}});

    // Unserved targets get the default 200 "ok" answer, so every step succeeds but finds no token.
    // The upload then carries an empty uid and hash, and the message an empty attachment id with
    // attachnew[].
    EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 3), QStringLiteral("t"), torrent_), 1);

    const QList<TestRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 7);
    EXPECT_EQ(requests[4].body, UploadBody("", "", 1));
    EXPECT_EQ(requests[6].body, "formhash=&subject=t&message=" + Percent(Message("", false), 1) +
                                    "&attention_add=1&typeid=206&attachnew[]");
}

TEST_F(DiscuzTest, AnAnswerAskingForAVerificationCodeFailsThePost) {
    struct Case {
        int mode;
        QByteArray answer;
        int result;
    };
    // Mode 1 answers are GBK bytes and mode 2 answers UTF-8, matching the probe page. A page
    // holding the phrase fails with result 0, and any other page succeeds.
    const Case cases[] = {
        {1, "<p>" + Gbk("请输入验证码") + "</p>", 0},
        {2, "<p>" + QStringLiteral("请输入验证码").toUtf8() + "</p>", 0},
        {2, "<p>" + QStringLiteral("发帖成功").toUtf8() + "</p>", 1},
        // The search starts after the first character.
        {1, Gbk("验证码"), 1},
        {2, QStringLiteral("验证码").toUtf8(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        FreshRun();
        Routes routes = Forum("", c.mode);
        routes["/post.php?action=newthread&fid=7&topicsubmit=yes"] =
            TestResponse::With(200, c.answer);
        Serve(routes);
        const qsizetype linesBefore = LogLines().size();

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 3), QStringLiteral("t"), torrent_),
                  c.result);

        const QStringList lines = LogLines().mid(linesBefore);
        // The verification-code log line appears exactly when the post fails.
        EXPECT_EQ(lines.contains("发贴失败，论坛发贴需要验证码！"), c.result == 0);
    }
}

TEST_F(DiscuzTest, AFailedStepEndsTheAttemptWithItsLine) {
    struct Case {
        QByteArray target;
        QString line;
        int requests;
    };
    // Each case turns one step's answer into a 500. The request count shows how far the attempt
    // got: 3 when the board page fails, up to 7 when the thread post fails, so no step after a
    // failure is sent.
    const Case cases[] = {
        {"/forumdisplay.php?fid=7", "获取formhash失败！", 3},
        {"/misc.php?action=swfupload&operation=config", "获取hash值和userid失败！", 4},
        {"/misc.php?action=swfupload&operation=upload&simple=1", "上传附件失败！", 5},
        {"/ajax.php?action=attachlist&inajax=1&ajaxtarget=attachlist", "分析附件的id号失败！", 6},
        {"/post.php?action=newthread&fid=7&topicsubmit=yes", "发贴失败！", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        FreshRun();
        Routes routes = Forum("", 2);
        routes[c.target] = TestResponse::With(500, "error");
        Serve(routes);
        const int before = server_.RequestCount();
        const qsizetype linesBefore = LogLines().size();

        EXPECT_EQ(Post(Site(QStringLiteral("127.0.0.1"), 3), QStringLiteral("t"), torrent_), 0);

        EXPECT_EQ(server_.RequestCount() - before, c.requests);
        const QStringList lines = LogLines().mid(linesBefore);
        // Each failure logs the target, then the host with the HTTP status, then the step's own
        // line. The attempt's last line starts with "setevent ".
        EXPECT_TRUE(HasInOrder(
            lines, {QString::fromUtf8(c.target), "127.0.0.1 提交数据出错：500", c.line}));
        EXPECT_TRUE(lines.last().startsWith("setevent ")) << lines.last().toStdString();
    }
}

}  // namespace
