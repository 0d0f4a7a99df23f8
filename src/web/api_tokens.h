#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// Bearer tokens for scripts, made and revoked by the logged-in operator. A token is shown once,
// when made; only its BLAKE2b-256 digest is kept, in the file web_tokens in the program folder
// (mode 0600, rewritten whole at each change), one token a line:
//   id <TAB> made at (UTC, ISO 8601) <TAB> digest (hex) <TAB> name
// Safe from any thread.

QString ApiTokensPath();

struct ApiTokenInfo {
    QString id;  // 16 hex digits, not secret: it names the token for revoking
    QString name;
    QDateTime made;
};

class ApiTokens {
public:
    explicit ApiTokens(QString path = ApiTokensPath());

    // Reads the file again; an empty text when it was read or is missing, else why not (the
    // tokens are then those read before).
    QString Load();

    struct Made {
        ApiTokenInfo info;
        QByteArray token;  // the only copy of the secret
        QString error;     // when not empty, nothing was made
    };
    Made Make(const QString& name);

    enum class Revoked { kDone, kUnknown, kNotWritten };
    Revoked Revoke(const QString& id);

    // The token's record; nullopt for a token that is not (or no longer) valid. Every stored
    // digest is compared, each in constant time.
    std::optional<ApiTokenInfo> Find(const QByteArray& token) const;
    QList<ApiTokenInfo> List() const;

    // Why `name` cannot name a token; empty when it can.
    static QString NameProblem(const QString& name);

private:
    struct Entry {
        ApiTokenInfo info;
        QByteArray digest;
    };
    QString Save(const QList<Entry>& entries) const;

    QString path_;
    mutable std::mutex lock_;
    QList<Entry> entries_;  // guarded by lock_
};
