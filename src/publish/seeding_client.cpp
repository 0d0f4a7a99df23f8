#include "publish/seeding_client.h"

#include "publish/publish_settings.h"
#include "support/command_words.h"
#include "support/log_writer.h"
#include "support/paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>


namespace {
// One pass over the word, so a path that holds "%2" is not filled in again. %1 is the content,
// %2 the .torrent, %3 the folder that holds the content (the download folder of clients that
// name the content after the torrent, such as Transmission and qBittorrent).
QString FillWord(const QString& word, const QString& contentPath, const QString& torrentPath) {
    QString filled;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] == QLatin1Char('%') && i + 1 < word.size()) {
            const QChar next = word[i + 1];
            if (next == QLatin1Char('1')) {
                filled += contentPath;
            } else if (next == QLatin1Char('2')) {
                filled += torrentPath;
            } else if (next == QLatin1Char('3')) {
                filled += QFileInfo(TrimTrailingSeparators(contentPath)).absolutePath();
            } else {
                filled += word[i];
                continue;
            }
            ++i;
            continue;
        }
        filled += word[i];
    }
    return filled;
}

QString FindProgram(const QString& program) {
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}
}  // namespace

QStringList SeedingClientArguments(const QString& argumentTemplate, const QString& contentPath,
                                   const QString& torrentPath) {
    QStringList arguments;
    for (const QString& word : SplitCommandWords(argumentTemplate))
        arguments.append(FillWord(word, contentPath, torrentPath));
    return arguments;
}

int StartSeedingClient(const QString& contentPath, const QString& torrentPath) {
    const SeedingClientSetting client = ReadSeedingClient();
    const QString program = FindProgram(client.program);
    if (program.isEmpty() ||
        !QProcess::startDetached(program,
                                 SeedingClientArguments(client.arguments, contentPath, torrentPath))) {
        LogLine(QStringLiteral("启动ut失败：") + client.program);
        return 0;
    }
    return 1;
}
