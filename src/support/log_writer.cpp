#include "support/log_writer.h"

#include "support/program_path.h"
#include "support/text_file_reader.h"

#include <QFileInfo>

#include <mutex>

TextFileReader g_magnetLog(1);
TextFileReader g_postErrorLog(1);

namespace {
// One lock for both logs: a line is always written whole, and the files stay in call order.
std::mutex logLock;
}  // namespace

int WriteLogLine(const QString& text, TextFileReader& log) {
    std::lock_guard lock(logLock);
    if (!log.IsOpen()) return -1;
    log.SeekToEnd();
    log.WriteLine(text);
    log.Flush();
    return 1;
}

int OpenLogFiles() {
    if (!QFileInfo::exists(ResolveProgramPath(QStringLiteral("needlog.ini")))) return 0;
    std::lock_guard lock(logLock);
    g_magnetLog.Open(ResolveProgramPath(QStringLiteral("magnet.log")),
                     TextFileReader::modeCreate | TextFileReader::modeWrite);
    g_postErrorLog.Open(ResolveProgramPath(QStringLiteral("Post_error.log")),
                        TextFileReader::modeCreate | TextFileReader::modeNoTruncate |
                            TextFileReader::modeWrite);
    return g_magnetLog.IsOpen() && g_postErrorLog.IsOpen() ? 1 : 0;
}

void CloseLogFiles() {
    std::lock_guard lock(logLock);
    g_magnetLog.Close();
    g_postErrorLog.Close();
}
