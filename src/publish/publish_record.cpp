/*
 * Runs one publication on process-wide state: a PublishTuning guarded by its own mutex, and the
 * globals g_autoPublish, g_publishInterval and g_mainWindow. PublishRecord takes one snapshot of
 * the tuning, shapes the title, posts, records the result, sleeps the interval and then may start
 * the seeding client. SavePublishResult writes the PostLog row for a content path and site,
 * through the main window when one is installed.
 */
#include "publish/publish_record.h"

#include "config/run_settings.h"
#include "data/database.h"
#include "data/table_names.h"
#include "config/post_settings.h"
#include "publish/post_to_site.h"
#include "publish/publish_settings.h"
#include "publish/seeding_client.h"
#include "support/code_page.h"
#include "support/log_writer.h"
#include "support/split_text.h"

#include <QFileInfo>

#include <mutex>
#include <thread>

namespace {

constexpr qsizetype kBtMasterShortTitle = 10;
constexpr qsizetype kBtMasterTitleLimit = 25;
constexpr qsizetype kDiscuzTitleBytes = 50;
const QString kSignature = QStringLiteral("——Quillory");

// The tuning is copied in and out only under this lock, so a reader always gets a whole snapshot
// and never half of an update.
std::mutex tuningLock;
PublishTuning tuning;  // guarded by tuningLock

// The first `count` UTF-16 units, without leaving half of a surrogate pair at the end.
QString LeftWhole(const QString& text, qsizetype count) {
    if (text.size() <= count) return text;
    // Drops a trailing high surrogate so a pair is never split.
    if (count > 0 && text[count - 1].isHighSurrogate()) --count;
    return text.left(count);
}

// The text in the code page, cut to at most `limit` bytes at a character boundary, and back.
QString CutToCodePageBytes(const QString& text, qsizetype limit) {
    QByteArray bytes = ToCodePage(text);
    // Text within the limit goes through unchanged; longer text keeps whole characters while their
    // summed bytes fit.
    if (bytes.size() > limit) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype units =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const qsizetype size = ToCodePage(text.mid(i, units)).size();
            if (kept + size > limit) break;
            kept += size;
            i += units;
        }
        bytes.truncate(kept);
    }
    return FromCodePage(bytes);
}

// The copy of the torrent that torrent building keeps: <folder>/DownBack/__<name>.
QString DownBackCopy(const QString& torrentPath) {
    const QFileInfo torrent(torrentPath);
    // Example: "/a/b/x.torrent" gives "/a/b/DownBack/__x.torrent".
    return torrent.path() + QStringLiteral("/DownBack/__") + torrent.fileName();
}

}  // namespace

void SetPublishTuning(const PublishTuning& value) {
    std::lock_guard lock(tuningLock);
    tuning = value;
}

PublishTuning CurrentPublishTuning() {
    std::lock_guard lock(tuningLock);
    return tuning;
}

QString PublishTitle(const QString& torrentPath, const PostSettings& postSettings) {
    if (!postSettings.name.isEmpty()) return postSettings.name;
    QString folder;
    QString fileName;
    SplitAtLast(torrentPath, QStringLiteral("/"), folder, fileName);
    QString title;
    QString extension;
    SplitAtLast(fileName, QStringLiteral("."), title, extension);
    return title;
}

QString ShapeTitle(const QString& title, int siteType) {
    if (siteType == 2) {
        const QString signed_ = title.size() < kBtMasterShortTitle ? title + kSignature : title;
        return LeftWhole(signed_, kBtMasterTitleLimit);
    }
    if (siteType == 3) return CutToCodePageBytes(title, kDiscuzTitleBytes);
    return title;
}

int PublishRecord(const QString& contentPath, const QString& torrentPath, int boardId,
                  const SiteRecord& site, const PostSettings* postSettings) {
    // One snapshot serves every wait of this publication, so a SetPublishTuning made meanwhile
    // does not change them partway through.
    const PublishTuning waits = CurrentPublishTuning();
    const QString title = ShapeTitle(
        PublishTitle(torrentPath, postSettings ? *postSettings : SharedPostSettings()), site.siteType);
    // Example: a sitePort of 8080 is used as is; 0 reads SitePort from tesspar.ini on each call.
    const int port = waits.sitePort > 0 ? waits.sitePort : ReadSitePort();
    const int result = PostToSite(site, title, boardId, torrentPath, postSettings, port);
    SavePublishResult(torrentPath, contentPath, result, boardId, site);

    // When the post did not fail and auto-publish is 1, the seeding client gets the DownBack copy;
    // otherwise it gets the torrent itself.
    const QString toSeed = result != 0 && g_autoPublish == 1 ? DownBackCopy(torrentPath) : torrentPath;
    // A negative interval is taken as none; the 300 ms stay.
    const int interval = std::max(0, g_publishInterval.load());
    // Example: an interval of 5 with the default tuning sleeps 5 × 1000 + 300 = 5300 ms before any
    // seeding.
    std::this_thread::sleep_for(waits.perIntervalSecond * interval + waits.afterPost);
    LogLine(QStringLiteral("strdd:") + toSeed + QStringLiteral(":sendflag: ") + QString::number(result));

    // Seeding needs a result of 1 or -1 and an existing torrent file; when MarkSeeded returns
    // false, the client is not started.
    if (result != 0 && QFileInfo::exists(toSeed)) {
        LogLine(QStringLiteral("准备启动ut"));
        if (MarkSeeded(contentPath)) {
            LogLine(QStringLiteral("启动ut"));
            // A post sent but not confirmed waits unconfirmedWait (60 s by default) before the
            // client starts.
            if (result == -1) std::this_thread::sleep_for(waits.unconfirmedWait);
            StartSeedingClient(contentPath, toSeed);
        }
    }
    return result;
}

void SavePublishResult(const QString& torrentPath, const QString& contentPath, int result,
                       int boardId, const SiteRecord& site) {
    LogLine(QStringLiteral("修改保存记录: ") + contentPath + QLatin1Char(':') + torrentPath +
            QLatin1Char(' ') + site.domain);
    // The result is stored as the text "1", "0" or "-1", and the board id as number text; the keys
    // pick the row by content path and domain.
    const FieldPairList values = {{QStringLiteral("种子路径"), torrentPath},
                                  {QStringLiteral("文件路径"), contentPath},
                                  {QStringLiteral("已发布"), QString::number(result)},
                                  {QStringLiteral("CID"), QString::number(boardId)},
                                  {QStringLiteral("网站"), site.domain}};
    const FieldPairList keys = {{QStringLiteral("文件路径"), contentPath},
                                {QStringLiteral("网站"), site.domain}};
    // The window runs the write on its own thread; without one (nothing installed yet) the write
    // is made here, so a result is never lost.
    if (MainWindowBridge* window = g_mainWindow.load())
        window->UpdatePostLog(values, keys);
    else
        SaveRecord(values, kPostLogTable, &keys, 0);
}
