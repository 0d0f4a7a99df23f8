/*
 * Makes, compares and digests the console's secrets with libsodium.
 */
#include "web/secret_token.h"

#include <sodium.h>

namespace {
constexpr int kSecretBytes = 32;

// sodium_init is safe to call from any thread and any number of times; the first call makes the
// random generator ready.
bool SodiumReady() { return sodium_init() >= 0; }
}  // namespace

QByteArray NewSecretToken() {
    // An empty token stands for failure. SameSecret never matches an empty secret, so such a token
    // can never be accepted.
    if (!SodiumReady()) return {};
    unsigned char bytes[kSecretBytes];
    randombytes_buf(bytes, sizeof bytes);
    // The 32 random bytes become 43 Base64url characters without padding.
    const QByteArray token =
        QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The raw bytes are wiped from the stack once they are encoded.
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

bool SameSecret(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty()) return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QByteArray SecretDigest(const QByteArray& secret) {
    // crypto_generichash_BYTES is 32, so every digest is 32 bytes whatever the secret's length.
    QByteArray digest(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), crypto_generichash_BYTES,
                       reinterpret_cast<const unsigned char*>(secret.constData()),
                       static_cast<unsigned long long>(secret.size()), nullptr, 0);
    return digest;
}
