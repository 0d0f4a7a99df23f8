#include "support/log_writer.h"

#include "support/program_path.h"
#include "support/text_file_reader.h"

#include <QFileInfo>

#include <mutex>

namespace {
// One lock for both logs: a line is always written whole, and the files stay in call order.
std::mutex logLock;

// The logs are the process's own, like its standard error: every thread writes to them, and they
// are opened and closed with the program.
TextFileReader magnetLog(1);
TextFileReader postErrorLog(1);
}  // namespace

TextFileReader& MagnetLog() { return magnetLog; }
TextFileReader& PostErrorLog() { return postErrorLog; }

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
    magnetLog.Open(ResolveProgramPath(QStringLiteral("magnet.log")),
                     TextFileReader::modeCreate | TextFileReader::modeWrite);
    postErrorLog.Open(ResolveProgramPath(QStringLiteral("Post_error.log")),
                        TextFileReader::modeCreate | TextFileReader::modeNoTruncate |
                            TextFileReader::modeWrite);
    return magnetLog.IsOpen() && postErrorLog.IsOpen() ? 1 : 0;
}

void CloseLogFiles() {
    std::lock_guard lock(logLock);
    magnetLog.Close();
    postErrorLog.Close();
}
