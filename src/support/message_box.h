#pragma once

#include <QString>

// The modal message box of the core: the window program shows it on the UI thread, headless mode
// writes it as a log line and on standard error, tests record it.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual void Show(const QString& text, const QString& caption) = 0;
};

// The program's name, the default caption.
QString AppCaption();

// Installs the service (nullptr restores the default: standard error and magnet.log).
void SetMessageBoxService(MessageBoxService* service);
// Shows `text`; an empty caption means the program's name.
void ShowMessage(const QString& text, const QString& caption = QString());
