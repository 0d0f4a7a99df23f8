#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page of text files, GB sites and DHT node hosts; default GBK. The name comes from
// the CodePage setting; an unknown name falls back to GBK.
void SetCodePage(const QString& name);
QString CodePageName();

QByteArray ToCodePage(const QString& text);
QString FromCodePage(const QByteArray& bytes);
