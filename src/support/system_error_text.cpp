#include "support/system_error_text.h"

#include <cerrno>
#include <cstring>

int SetSystemErrorText(QString& text) {
    const int code = errno;
    if (code == 0) return 0;
    const QString found = SystemErrorText(code);
    if (found.size() > 1) text = found;
    return code;
}

QString SystemErrorText(int code) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in buffer.
    return QString::fromLocal8Bit(strerror_r(code, buffer, sizeof buffer));
}
