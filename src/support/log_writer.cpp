#include "support/log_writer.h"

#include "support/program_path.h"
#include "support/read_au_stdio_file.h"

#include <QFileInfo>

#include <mutex>

CReadAUStdioFile g_magnetLog(1);
CReadAUStdioFile g_postErrorLog(1);

namespace {
// One lock for both logs: a line is always written whole, and the files stay in call order.
std::mutex logLock;
}  // namespace

int WriteLogLine(const QString& text, CReadAUStdioFile& log) {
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
                     CReadAUStdioFile::modeCreate | CReadAUStdioFile::modeWrite);
    g_postErrorLog.Open(ResolveProgramPath(QStringLiteral("Post_error.log")),
                        CReadAUStdioFile::modeCreate | CReadAUStdioFile::modeNoTruncate |
                            CReadAUStdioFile::modeWrite);
    return g_magnetLog.IsOpen() && g_postErrorLog.IsOpen() ? 1 : 0;
}

void CloseLogFiles() {
    std::lock_guard lock(logLock);
    g_magnetLog.Close();
    g_postErrorLog.Close();
}
