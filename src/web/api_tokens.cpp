/*
 * Keeps API tokens in memory as entries of public info plus a digest, loaded from a tab-separated
 * file and written back whole after each change. Make and Revoke edit a copy of the list under
 * lock_, save the copy, and only then replace entries_, so a failed write leaves memory matching
 * the file. Find hashes a presented token and checks it against every stored digest, and List
 * hands out the public info without digests.
 */
#include "web/api_tokens.h"

#include "support/program_path.h"
#include "web/secret_file.h"
#include "web/secret_token.h"

#include <QFile>

#include <sodium.h>

namespace {
// Every made token starts with this, and Find turns away anything without it before hashing.
const QByteArray kTokenPrefix = "tsp_";
constexpr int kLongestName = 64;
constexpr int kIdBytes = 8;

// Eight random bytes written as hex give the 16-digit id.
QString NewTokenId() {
    unsigned char bytes[kIdBytes];
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}
}  // namespace

QString ApiTokensPath() { return ResolveProgramPath(QStringLiteral("web_tokens")); }

ApiTokens::ApiTokens(QString path) : path_(std::move(path)) { Load(); }

// Tab and newline are control characters, so a name that passes can never split a field or line of
// the token file; a name of only spaces fails, and the length is counted before trimming.
QString ApiTokens::NameProblem(const QString& name) {
    const bool control = std::any_of(name.cbegin(), name.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (name.trimmed().isEmpty() || name.size() > kLongestName || control)
        return QStringLiteral(
                   "a token's name must have 1 to %1 characters and no control characters")
            .arg(kLongestName);
    return QString();
}

QString ApiTokens::Load() {
    QFile file(path_);
    // A missing file means no tokens, not an error.
    if (!file.exists()) {
        std::lock_guard lock(lock_);
        entries_.clear();
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path_, file.errorString());
    QList<Entry> entries;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 4) continue;  // a blank or damaged line names no token
        Entry entry;
        entry.info.id = QString::fromUtf8(fields.at(0));
        entry.info.made = QDateTime::fromString(QString::fromUtf8(fields.at(1)), Qt::ISODate);
        entry.digest = QByteArray::fromHex(fields.at(2));
        entry.info.name = QString::fromUtf8(fields.at(3));
        // A digest of the wrong length could never match, so its line is dropped like a damaged
        // one.
        if (entry.digest.size() != crypto_generichash_BYTES) continue;
        entries.append(entry);
    }
    // The file is read and parsed without the lock; only the swap of the list is guarded.
    std::lock_guard lock(lock_);
    entries_ = entries;
    return QString();
}

QString ApiTokens::Save(const QList<Entry>& entries) const {
    QByteArray text;
    for (const Entry& entry : entries) {
        text += entry.info.id.toUtf8() + '\t' + entry.info.made.toString(Qt::ISODate).toUtf8() +
                '\t' + entry.digest.toHex() + '\t' + entry.info.name.toUtf8() + '\n';
    }
    return WriteSecretFile(path_, text);
}

ApiTokens::Made ApiTokens::Make(const QString& name) {
    Made made;
    made.error = NameProblem(name);
    if (!made.error.isEmpty()) return made;
    const QByteArray secret = NewSecretToken();
    if (secret.isEmpty()) {
        made.error = QStringLiteral("no random bytes could be had");
        return made;
    }
    Entry entry;
    entry.info = {NewTokenId(), name.trimmed(), QDateTime::currentDateTimeUtc()};
    // The digest covers the whole token, prefix included, because Find hashes exactly what the
    // caller presents.
    const QByteArray token = kTokenPrefix + secret;
    entry.digest = SecretDigest(token);

    std::lock_guard lock(lock_);
    QList<Entry> entries = entries_;
    entries.append(entry);
    // Saved from a copy: entries_ changes only after the file was written, and only then is the
    // secret handed back.
    made.error = Save(entries);
    if (!made.error.isEmpty()) return made;
    entries_ = entries;
    made.info = entry.info;
    made.token = token;
    return made;
}

ApiTokens::Revoked ApiTokens::Revoke(const QString& id) {
    std::lock_guard lock(lock_);
    QList<Entry> entries = entries_;
    const auto removed =
        entries.removeIf([&id](const Entry& entry) { return entry.info.id == id; });
    // removeIf returns how many entries had the id; none means the id is unknown and the file is
    // not rewritten.
    if (removed == 0) return Revoked::kUnknown;
    if (!Save(entries).isEmpty()) return Revoked::kNotWritten;
    entries_ = entries;
    return Revoked::kDone;
}

std::optional<ApiTokenInfo> ApiTokens::Find(const QByteArray& token) const {
    if (!token.startsWith(kTokenPrefix)) return std::nullopt;
    const QByteArray digest = SecretDigest(token);
    std::lock_guard lock(lock_);
    std::optional<ApiTokenInfo> found;
    // No early exit: the time taken does not tell which token, if any, matched.
    for (const Entry& entry : entries_) {
        if (SameSecret(entry.digest, digest)) found = entry.info;
    }
    return found;
}

QList<ApiTokenInfo> ApiTokens::List() const {
    std::lock_guard lock(lock_);
    QList<ApiTokenInfo> list;
    for (const Entry& entry : entries_) list.append(entry.info);
    return list;
}
