/*
 * Tests WritePromoFiles and CopyNfoFile. WritePromoFiles puts an advertising log file and a copy
 * of postsetting.ini into a release folder. CopyNfoFile places an item's .nfo beside the copy of
 * that item. The source postsetting.ini is found relative to the item path, and a copy already in
 * the release is never replaced.
 */
#include "pipeline/promo_files.h"

#include "common/text_bytes.h"

#include "pipeline_sandbox.h"

#include <QFileInfo>

namespace {
class PromoFilesTest : public PipelineSandbox {};

TEST_F(PromoFilesTest, AdvertisingFileHasItsExactBytes) {
    // The two contact values from tesspar.ini are filled into the advert text.
    box.Write(QStringLiteral("tesspar.ini"), "MessengerQQ=10001\nMessengerMSN=author@example.com\n");
    const QString release = Dir(QStringLiteral("bt/Film"));
    // This longer file of the same name must be replaced whole, with no 'z' left after the new
    // text.
    box.Write(QStringLiteral("bt/Film/") + kAdvertFileName, QByteArray(4000, 'z'));  // truncated
    WritePromoFiles(box.File(QStringLiteral("w/Film.rar")), release);

    const QString expected = QStringLiteral(
        "==================   介绍   ===================\r\n"
        "本程序适合BT站点，PT站点，FTP下载分流站点等商业\r\n"
        "用户使用，也可供一般业余爱好者使用。\r\n"
        "可实现从制作BT种子——软件自动做种上传——发布到\r\n"
        "web页全自动无人值守式发布资源。极大减轻制作发布\r\n"
        "BT资源的工作量。\r\n"
        "有相关需求者，请联系软件作者QQ：10001，\r\n"
        "或MSN：author@example.com\r\n"
        "\r\n"
        "=================================================\r\n"
        "程序开发：Morvane\r\n"
        "功能设计：Morvane");
    EXPECT_EQ(kAdvertFileName, QStringLiteral("本站BT自动发布系统由Morvane提供-欢迎联系合作.log"));
    // The advert is stored as UTF-16LE with a byte-order mark, and its text ends without a final
    // CRLF.
    EXPECT_EQ(box.Read(release + QLatin1Char('/') + kAdvertFileName), Utf16LeWithMark(expected));
}

TEST_F(PromoFilesTest, PostSettingsComeFromTwoLevelsUpAndNeverReplaceACopy) {
    box.Write(QStringLiteral("postsetting.ini"), "from the parent of the monitored folder");
    box.Write(QStringLiteral("w/postsetting.ini"), "from the monitored folder itself");
    const QString release = Dir(QStringLiteral("bt/Film"));
    // For w/Film.rar the item's folder is w and two levels up is the sandbox root, so
    // w/postsetting.ini is passed over.
    WritePromoFiles(box.File(QStringLiteral("w/Film.rar")), release);
    EXPECT_EQ(box.Read(QStringLiteral("bt/Film/postsetting.ini")), "from the parent of the monitored folder");

    box.Write(QStringLiteral("postsetting.ini"), "changed");
    // The release already has a copy, so the changed source is not written.
    WritePromoFiles(box.File(QStringLiteral("w/Film.rar")), release);
    EXPECT_EQ(box.Read(QStringLiteral("bt/Film/postsetting.ini")), "from the parent of the monitored folder");

    // A folder given by hand ("x/Album/") takes the one beside the folder.
    box.Write(QStringLiteral("x/postsetting.ini"), "beside the album");
    const QString album = Dir(QStringLiteral("x/Album"));
    // With a trailing separator the item's folder is x/Album itself, so two levels up is x.
    WritePromoFiles(album + QLatin1Char('/'), album);
    EXPECT_EQ(box.Read(QStringLiteral("x/Album/postsetting.ini")), "beside the album");
}

TEST_F(PromoFilesTest, MissingDestinationWritesNothing) {
    // A missing release folder is not created.
    WritePromoFiles(box.File(QStringLiteral("w/Film.rar")), box.File(QStringLiteral("nowhere")));
    EXPECT_FALSE(QFileInfo::exists(box.File(QStringLiteral("nowhere"))));
}

TEST_F(PromoFilesTest, NfoFollowsThePlacedFile) {
    box.Write(QStringLiteral("w/Film.nfo"), "info");
    box.Write(QStringLiteral("bt/Film/Film.nfo"), "stale");
    // The .nfo of w/Film replaces the stale one beside bt/Film/Film.mkv.
    CopyNfoFile(box.File(QStringLiteral("w/Film.mkv")), box.File(QStringLiteral("bt/Film/Film.mkv")));
    EXPECT_EQ(box.Read(QStringLiteral("bt/Film/Film.nfo")), "info");
    // w/Other.nfo does not exist, so nothing is written and bt/Other is not made.
    CopyNfoFile(box.File(QStringLiteral("w/Other.mkv")), box.File(QStringLiteral("bt/Other/Other.mkv")));
    EXPECT_FALSE(QFileInfo::exists(box.File(QStringLiteral("bt/Other"))));
}
}  // namespace
