#include "config/default_global_settings.h"

#include "data/database.h"
#include "data/table_names.h"
#include "support/message_box.h"
#include "support/paths.h"
#include "support/program_path.h"

#include <QDir>

int WriteDefaultGlobalSettings() {
    TextRowList rows;
    LoadQuery(QStringLiteral("select * from [%1]").arg(kGlobalsetTable), nullptr, 0, &rows,
              QString(), 1);
    // Only the header row: the table exists and is empty. No header: the query failed (shown).
    if (rows.size() != 1) return 0;

    const QString torrentDir = ResolveProgramPath(QStringLiteral("torrents"));
    const QString btFileDir = ResolveProgramPath(QStringLiteral("bt"));
    const QString promoFileDir = ResolveProgramPath(QStringLiteral("promo"));
    for (const QString& folder :
         {JoinPath(torrentDir, QStringLiteral("DownBack")), btFileDir, promoFileDir})
        QDir().mkpath(folder);

    // Columns are written by position under the table's own names; trackers, nodes, trigger
    // types and sites stay empty until the operator fills them in.
    const QStringList values = {torrentDir, btFileDir, promoFileDir, QString(),
                                QString(),  QString(), QString()};
    const FieldPairList keys;
    if (!SaveRecord(MakeFieldPairs(rows.first(), values), kGlobalsetTable, &keys, 0)) return 0;
    ShowMessage(QStringLiteral("首次启动：已写入默认全局设置，种子存放目录为 %1。"
                               "Tracker、Node、触发做种的文件类型和网站信息为空，请在 Globalset "
                               "表中填写。")
                    .arg(torrentDir));
    return 1;
}
