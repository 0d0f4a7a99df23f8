#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

// The web console's one operator password, kept only as an Argon2id hash (libsodium's
// crypto_pwhash_str with its interactive limits) in the file web_password in the program folder,
// mode 0600. `tesspar --set-web-password` writes it; the running console reads it again at every
// request, so a new password takes effect at once.

QString WebPasswordPath();

// Why `password` cannot be the console's password (it must have at least 8 characters and at
// most 1024 bytes); empty when it can.
QString WebPasswordProblem(const QByteArray& password);

// Hashes `password` and writes the hash as the whole file `path`. An empty text on success, else
// why not (nothing is written then).
QString StoreWebPassword(const QByteArray& password, const QString& path = WebPasswordPath());

class WebPasswordFile {
public:
    explicit WebPasswordFile(QString path = WebPasswordPath()) : path_(std::move(path)) {}

    // The stored hash, empty when no usable one is stored.
    QByteArray StoredHash() const;
    bool IsSet() const { return !StoredHash().isEmpty(); }
    // Whether `password` is the stored one; false when none is stored.
    bool Verify(const QByteArray& password);

private:
    QString path_;
    // One verification at a time: each takes 64 MiB and a good part of a second, and a burst of
    // logins must not take the machine's memory.
    std::mutex verifyLock_;
};
