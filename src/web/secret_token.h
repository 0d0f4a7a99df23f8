#pragma once

#include <QByteArray>

// The secrets of the web console (session ids, CSRF tokens, API tokens): 256 random bits from
// libsodium, written in unpadded Base64url so that they fit a cookie, a header and a URL alike.
QByteArray NewSecretToken();

// Whether two secrets are equal, in a time that does not depend on where they differ (the length,
// which every secret of a kind shares, is not hidden).
bool SameSecret(const QByteArray& a, const QByteArray& b);

// A keyless BLAKE2b-256 digest of a secret. Secrets are kept by their digest: a secret of 256
// random bits needs no slow hash, and a stolen digest opens nothing.
QByteArray SecretDigest(const QByteArray& secret);
