#pragma once

#include <QString>

// Site passwords are stored as "~pw~" + Base64 of a libsodium secretbox (nonce + box) of the
// password's UTF-16LE bytes, under a random per-user key kept in $XDG_CONFIG_HOME/tesspar/key
// (mode 0600, made on first use).
inline const QString kProtectedMarker = QStringLiteral("~pw~");

// The key file used; tests point it into a sandbox. Empty restores the default.
void SetPasswordKeyFile(const QString& path);

// The stored form of a password; an empty text on failure (the key could not be made).
QString ProtectPassword(const QString& password);
// A marked field decoded and opened; a field without the marker is an old plain-text password and
// is returned unchanged. A marked field that does not open gives the empty text.
QString UnprotectPassword(const QString& stored);
