/*
 * Adds the promotional extras to a release folder. It copies a postsetting.ini from higher up the
 * item's path unless the folder already has one. It writes an advert text file whose contact lines
 * come from the tesspar ini values. It also copies the item's .nfo file beside the placed file.
 */
#include "pipeline/promo_files.h"

#include "pipeline/folder_copy.h"
#include "support/paths.h"
#include "support/tesspar_ini.h"
#include "support/text_file_reader.h"

#include <QFile>
#include <QFileInfo>

namespace {
struct Messengers {
    QString qq;
    QString msn;
};

Messengers ReadMessengers() {
    return {TessparIniValue(QStringLiteral("MessengerQQ")),
            TessparIniValue(QStringLiteral("MessengerMSN"))};
}

void CopyPostSettings(const QString& C, const QString& destination) {
    // The source is two FolderOf steps above C, which is the folder above the item's own folder.
    const QString source = FolderOf(FolderOf(C)) + QStringLiteral("/postsetting.ini");
    const QString target = destination + QStringLiteral("/postsetting.ini");
    // A postsetting.ini already in the release folder is kept, so it takes precedence over the
    // inherited one.
    if (QFileInfo::exists(target)) return;
    // A missing source or a failed copy is ignored; the release simply has no postsetting.ini.
    QFile::copy(source, target);
}
}  // namespace

QString AdvertText() {
    const Messengers messengers = ReadMessengers();
    const QString lineEnd = QStringLiteral("\r\n");
    // Empty messenger values still leave their labelled lines in the text, with no contact after
    // the label.
    const QString lines[] = {
        QStringLiteral("==================   介绍   ==================="),
        QStringLiteral("本程序适合BT站点，PT站点，FTP下载分流站点等商业"),
        QStringLiteral("用户使用，也可供一般业余爱好者使用。"),
        QStringLiteral("可实现从制作BT种子——软件自动做种上传——发布到"),
        QStringLiteral("web页全自动无人值守式发布资源。极大减轻制作发布"),
        QStringLiteral("BT资源的工作量。"),
        QStringLiteral("有相关需求者，请联系软件作者QQ：") + messengers.qq + QStringLiteral("，"),
        QStringLiteral("或MSN：") + messengers.msn,
        QString(),
        QStringLiteral("================================================="),
    };
    QString text;
    // Each line ends in CR LF; the last credit line has none.
    for (const QString& line : lines) text += line + lineEnd;
    text += QStringLiteral("程序开发：Morvane\r\n");
    text += QStringLiteral("功能设计：Morvane");
    return text;
}

void WritePromoFiles(const QString& C, const QString& destination) {
    CopyPostSettings(C, destination);
    TextFileReader advert(1);
    // If the file cannot be created, no advert is written, but the postsetting.ini copy above
    // still stands.
    if (!advert.Open(destination + QLatin1Char('/') + kAdvertFileName,
                     TextFileReader::modeCreate | TextFileReader::modeWrite))
        return;
    advert.WriteString(AdvertText());
    advert.Close();
}

void CopyNfoFile(const QString& C, const QString& F) {
    // The .nfo that shares C's name up to its last dot is copied under F's matching name,
    // replacing any file already there.
    const QString source = CutAtLastDot(C) + QStringLiteral(".nfo");
    if (!QFileInfo::exists(source)) return;
    CopyFileOverwrite(source, CutAtLastDot(F) + QStringLiteral(".nfo"));
}
