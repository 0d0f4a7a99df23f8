#include "support/code_page.h"

#include "support/tesspar_ini.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <mutex>

namespace {
const QString kDefaultCodePage = QStringLiteral("GBK");

std::mutex nameLock;
QString codePage = kDefaultCodePage;  // guarded by nameLock
}  // namespace

void SetCodePage(const QString& name) {
    QStringEncoder probe(name.toUtf8().constData());
    std::lock_guard lock(nameLock);
    codePage = probe.isValid() ? name : kDefaultCodePage;
}

QString CodePageName() {
    std::lock_guard lock(nameLock);
    return codePage;
}

void LoadCodePageSetting() {
    SetCodePage(TessparIniValue(QStringLiteral("CodePage"), kDefaultCodePage));
}

QByteArray ToCodePage(const QString& text) {
    QStringEncoder encoder(CodePageName().toUtf8().constData());
    if (!encoder.isValid()) return text.toLocal8Bit();  // a Qt built without ICU
    return encoder.encode(text);
}

QString FromCodePage(const QByteArray& bytes) {
    QStringDecoder decoder(CodePageName().toUtf8().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return QString::fromLocal8Bit(bytes);
    // The decoder silently drops an unfinished multi-byte character at the very end; a line feed
    // after it (never a trail byte in these code pages) turns it into a replacement character.
    QString text = decoder.decode(bytes + '\n');
    text.chop(1);
    return text;
}
