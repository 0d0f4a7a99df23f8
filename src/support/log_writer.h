#pragma once

#include <QString>

class TextFileReader;

// The two diagnostic logs, open only when needlog.ini is in the program folder at start-up.
TextFileReader& MagnetLog();
TextFileReader& PostErrorLog();

// Appends one whole line to `log` and flushes it; 1 when written, -1 when that log is not open.
// Safe from any thread: each call's line is written without another call's bytes in between. The
// text is written as given (callers format).
int WriteLogLine(const QString& text, TextFileReader& log);

// Opens magnet.log (emptied) and Post_error.log (kept) when needlog.ini exists in the program
// folder; returns 1 when both logs are open, else 0.
int OpenLogFiles();
// Closes both logs (for tests and for a clean exit).
void CloseLogFiles();

// The usual case: a line for magnet.log.
inline int LogLine(const QString& text) { return WriteLogLine(text, MagnetLog()); }
