#include "data/password_protection.h"

#include <sodium.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace {
std::mutex keyLock;
QString keyFileOverride;  // guarded by keyLock
QByteArray cachedKey;     // guarded by keyLock; the key of the file last read

QString DefaultKeyFile() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/tesspar/key");
}

void ForgetKey() {
    if (!cachedKey.isEmpty()) sodium_memzero(cachedKey.data(), cachedKey.size());
    cachedKey.clear();
}

// A key file of any other length is left alone (it may belong to a newer version, and replacing
// it would make every stored password unreadable).
QByteArray ReadKey(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES) {
        sodium_memzero(key.data(), key.size());
        return {};
    }
    return key;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes a new random key beside `path` and links it into place, so that a second program making
// its key at the same moment never sees a half-written file: one link wins, both use its key.
void MakeKey(const QString& path) {
    // A folder made here is private to the user; an existing one is not ours to change.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists()) {
        QDir().mkpath(folder.absolutePath());
        ::mkdir(QFile::encodeName(folder.absoluteFilePath()).constData(), 0700);
    }
    QByteArray pending = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(pending.data());
    if (fd < 0) return;
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    const bool written =
        ::fchmod(fd, 0600) == 0 && WriteAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    if (written) ::link(pending.constData(), QFile::encodeName(path).constData());
    ::unlink(pending.constData());
}

// The key, made on first use; empty when it can be neither read nor made.
QByteArray Key() {
    std::lock_guard lock(keyLock);
    if (!cachedKey.isEmpty()) return cachedKey;
    if (sodium_init() < 0) return {};
    const QString path = keyFileOverride.isEmpty() ? DefaultKeyFile() : keyFileOverride;
    if (!QFileInfo::exists(path)) MakeKey(path);
    cachedKey = ReadKey(path);
    return cachedKey;
}

QByteArray Utf16LeBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString FromUtf16LeBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes.at(i));
        const auto hi = static_cast<unsigned char>(bytes.at(i + 1));
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return text;
}

const auto* Bytes(const QByteArray& array) {
    return reinterpret_cast<const unsigned char*>(array.constData());
}
}  // namespace

void SetPasswordKeyFile(const QString& path) {
    std::lock_guard lock(keyLock);
    keyFileOverride = path;
    ForgetKey();
}

QString ProtectPassword(const QString& password) {
    const QByteArray key = Key();
    if (key.isEmpty()) return QString();
    QByteArray plain = Utf16LeBytes(password);
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), 0);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, Bytes(plain), plain.size(), nonce,
                          Bytes(key));
    sodium_memzero(plain.data(), plain.size());
    return kProtectedMarker + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectPassword(const QString& stored) {
    if (!stored.startsWith(kProtectedMarker)) return stored;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(kProtectedMarker.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& sealed = decoded.decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || sealed.size() < overhead) return QString();
    const QByteArray key = Key();
    if (key.isEmpty()) return QString();
    QByteArray plain(sealed.size() - overhead, 0);
    const auto* nonce = Bytes(sealed);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            sealed.size() - crypto_secretbox_NONCEBYTES, nonce, Bytes(key)) != 0 ||
        plain.size() % 2 != 0)
        return QString();
    const QString password = FromUtf16LeBytes(plain);
    sodium_memzero(plain.data(), plain.size());
    return password;
}
