#include "support/system_error_text.h"

#include <cerrno>
#include <cstring>

int SetSystemErrorText(QString& text) {
    const int code = errno;
    if (code == 0) return 0;
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    const QString found = QString::fromLocal8Bit(message);
    if (found.size() > 1) text = found;
    return code;
}
