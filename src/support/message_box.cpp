/*
 * Routes messages to an installed service, held in an atomic pointer so any thread may install or
 * read it; without one, writes the captioned line to standard error and magnet.log.
 */
#include "support/message_box.h"

#include "support/log_writer.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MessageBoxService*> service{nullptr};
}  // namespace

QString AppCaption() { return QStringLiteral("Tesspar"); }

void SetMessageBoxService(MessageBoxService* s) { service.store(s); }

void ShowMessage(const QString& text, const QString& caption) {
    const QString shownCaption = caption.isEmpty() ? AppCaption() : caption;
    if (MessageBoxService* s = service.load()) {
        s->Show(text, shownCaption);
        return;
    }
    const QString line = shownCaption + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    LogLine(line);
}
