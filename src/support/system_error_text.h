#pragma once

#include <QString>

// Replaces `text` with the system's message for the calling thread's last error (errno) when
// there is one; returns the error code, 0 when there was none (text then unchanged).
int SetSystemErrorText(QString& text);

// The system's message for an errno code ("Success" for 0).
QString SystemErrorText(int code);
