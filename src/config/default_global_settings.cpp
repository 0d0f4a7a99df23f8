#include "config/default_global_settings.h"

#include "data/database.h"
#include "data/table_names.h"
#include "support/message_box.h"
#include "support/paths.h"
#include "support/program_path.h"

#include <QDir>

int WriteDefaultGlobalSettings() {
    const QueryResult globals =
        RunSelect(QStringLiteral("select * from [%1]").arg(kGlobalsetTable));
    // Only an empty table takes the defaults; a query that failed has been shown.
    if (!globals.ok || !globals.rows.isEmpty()) return 0;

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
    if (!SaveRecord(MakeFieldPairs(globals.columns, values), kGlobalsetTable, &keys, 0)) return 0;
    ShowMessage(QStringLiteral("首次启动：已写入默认全局设置，种子存放目录为 %1。"
                               "Tracker、Node、触发做种的文件类型和网站信息为空，请在 Globalset "
                               "表中填写。")
                    .arg(torrentDir));
    return 1;
}
