#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page of text files, GB sites and DHT node hosts; default GBK. The name comes from
// the CodePage setting; an unknown name falls back to GBK.
void SetCodePage(const QString& name);
QString CodePageName();
// Takes the CodePage key of tesspar.ini in the program folder (GBK when missing or unknown).
void LoadCodePageSetting();

QByteArray ToCodePage(const QString& text);
// A character cut off at the end of `bytes` becomes U+FFFD instead of vanishing.
QString FromCodePage(const QByteArray& bytes);
