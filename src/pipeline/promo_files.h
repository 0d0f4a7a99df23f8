#pragma once

#include <QString>

// The advertising text file written into every release folder.
inline const QString kAdvertFileName = QStringLiteral("本站BT自动发布系统由Morvane提供-欢迎联系合作.log");

// Puts the release's promotional files into `destination`: a copy of the postsetting.ini found two
// levels up from the item C (only when the destination has none yet) and the advertising text file
// (UTF-16LE with its mark; the messenger number and address come from MessengerQQ and MessengerMSN
// in tesspar.ini). Failures are silent: the release goes on without them.
void WritePromoFiles(const QString& C, const QString& destination);

// The text of the advertising file, without its mark.
QString AdvertText();

// Copies the item's .nfo (C without its extension, plus ".nfo") beside the placed file F,
// replacing an older copy; nothing when the item has none.
void CopyNfoFile(const QString& C, const QString& F);
