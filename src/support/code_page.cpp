#include "support/code_page.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <mutex>

namespace {
std::mutex nameLock;
QString codePage = QStringLiteral("GBK");  // guarded by nameLock
}  // namespace

void SetCodePage(const QString& name) {
    QStringEncoder probe(name.toUtf8().constData());
    std::lock_guard lock(nameLock);
    codePage = probe.isValid() ? name : QStringLiteral("GBK");
}

QString CodePageName() {
    std::lock_guard lock(nameLock);
    return codePage;
}

QByteArray ToCodePage(const QString& text) {
    QStringEncoder encoder(CodePageName().toUtf8().constData());
    if (!encoder.isValid()) return text.toLocal8Bit();
    return encoder.encode(text);
}

QString FromCodePage(const QByteArray& bytes) {
    QStringDecoder decoder(CodePageName().toUtf8().constData());
    if (!decoder.isValid()) return QString::fromLocal8Bit(bytes);
    return decoder.decode(bytes);
}
