/*
 * Checks, hashes and verifies the console password using libsodium's password-hash strings.
 * StoreWebPassword applies the length rules, hashes, and hands the hash plus a newline to
 * WriteSecretFile. WebPasswordFile reads the file again on each StoredHash call, and Verify checks
 * a candidate against that hash one call at a time.
 */
#include "web/web_password.h"

#include "support/program_path.h"
#include "web/secret_file.h"

#include <QFile>

#include <sodium.h>

namespace {
constexpr int kShortest = 8;    // characters
constexpr int kLongest = 1024;  // bytes: the hash reads all of it
// Reads at most the longest hash plus some slack, so a large foreign file is never read whole.
constexpr qint64 kHashFileLimit = crypto_pwhash_STRBYTES + 16;
}  // namespace

QString WebPasswordPath() { return ResolveProgramPath(QStringLiteral("web_password")); }

QString WebPasswordProblem(const QByteArray& password) {
    // The minimum counts UTF-16 units of the decoded text, while the maximum counts raw bytes, so
    // eight two-byte letters meet the minimum.
    if (QString::fromUtf8(password).size() < kShortest)
        return QStringLiteral("the password must have at least %1 characters").arg(kShortest);
    if (password.size() > kLongest)
        return QStringLiteral("the password must not be longer than %1 bytes").arg(kLongest);
    return QString();
}

QString StoreWebPassword(const QByteArray& password, const QString& path) {
    const QString problem = WebPasswordProblem(password);
    if (!problem.isEmpty()) return problem;
    // Repeated calls are allowed; only a negative result means failure.
    if (sodium_init() < 0) return QStringLiteral("the crypto library could not start");
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(
            hash, password.constData(), static_cast<unsigned long long>(password.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QStringLiteral("not enough memory to hash the password");
    return WriteSecretFile(path, QByteArray(hash) + '\n');
}

QByteArray WebPasswordFile::StoredHash() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray hash = file.read(kHashFileLimit).trimmed();
    // Anything else (an empty or foreign file) is no password: the console then says how to set
    // one rather than refusing every password.
    if (!hash.startsWith("$argon2id$") || hash.size() >= crypto_pwhash_STRBYTES) return {};
    return hash;
}

bool WebPasswordFile::Verify(const QByteArray& password) {
    const QByteArray hash = StoredHash();
    if (hash.isEmpty() || sodium_init() < 0) return false;
    // The lock is taken after the file read, so only the costly verification waits its turn.
    std::lock_guard lock(verifyLock_);
    return crypto_pwhash_str_verify(hash.constData(), password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}
