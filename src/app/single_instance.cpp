/*
 * Keeps one running copy per executable through a user-only local socket named from the key's slot
 * and a hash of the executable path. A later copy's HandOff writes its path as a length-prefixed
 * byte array and waits for a one-byte answer. The registered copy buffers each connection's bytes
 * in pending_ until the message is complete, then emits PathHandedOver, answers and disconnects.
 * Register removes an existing socket file only when no copy answers on it.
 */
#include "app/single_instance.h"

#include "support/crc32.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kSlotCount = 20;
// A path is a few hundred bytes; anything far beyond that is not a copy of this program talking.
constexpr quint32 kLongestMessage = 1u << 20;
constexpr int kConnectMs = 2000;
const char kAnswer = 1;

QString ExecutableKey(const QString& executablePath) {
    const QFileInfo info(executablePath);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so the absolute path is used instead; the key
    // is the first 16 hex digits of its SHA-1.
    const QString path = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}
}  // namespace

SingleInstance::SingleInstance(const QString& socketFolder, const QString& executablePath,
                               const QString& key, QObject* parent)
    : QObject(parent) {
    socketPath_ = QDir(socketFolder).filePath(QStringLiteral("tesspar-%1-%2")
                                                  .arg(Slot(key))
                                                  .arg(ExecutableKey(executablePath)));
    // Only this user's processes may hand paths to the running copy.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() {
    // The server deletes its connections after this object's members are gone; their signals
    // must not reach it then.
    for (QLocalSocket* socket : server_.findChildren<QLocalSocket*>()) socket->disconnect(this);
    server_.close();
}

QString SingleInstance::DefaultSocketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A set XDG_RUNTIME_DIR that is not an existing folder is ignored; without a Qt runtime
    // location the temp folder is used.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return location.isEmpty() ? QDir::tempPath() : location;
}

int SingleInstance::Slot(const QString& key) {
    const uint32_t running = Crc32Update(key.utf16(), static_cast<size_t>(key.size()) * 2,
                                         0xFFFFFFFFu, 1);
    // The running value is reduced modulo kSlotCount, so every key lands in 0 to 19.
    return static_cast<int>(running % kSlotCount);
}

int SingleInstance::HandOff(const QString& path, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    // 0 means nothing accepted within kConnectMs, whether no copy runs or only its socket file is
    // left.
    if (!socket.waitForConnected(kConnectMs)) return 0;

    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // QDataStream writes a QByteArray as a 32-bit length followed by the bytes, which is exactly
    // what OnReadyRead parses.
    out << path.toUtf8();
    socket.write(message);
    socket.flush();

    QElapsedTimer elapsed;
    elapsed.start();
    // The remaining time is recomputed each round because waitForReadyRead can return early; a
    // dropped connection gives -1 at once.
    while (socket.bytesAvailable() < 1) {
        const qint64 left = timeoutMs - elapsed.elapsed();
        if (left <= 0 || socket.state() != QLocalSocket::ConnectedState) return -1;
        socket.waitForReadyRead(static_cast<int>(left));
    }
    char answer = 0;
    socket.getChar(&answer);
    socket.disconnectFromServer();
    return answer == kAnswer ? 1 : -1;
}

bool SingleInstance::AnotherCopyAnswers() const {
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    const bool answers = probe.waitForConnected(kConnectMs);
    probe.abort();
    return answers;
}

int SingleInstance::Register() {
    if (server_.isListening()) return 1;
    QDir().mkpath(QFileInfo(socketPath_).absolutePath());
    if (server_.listen(socketPath_)) return 1;
    // Only an address in use can be a leftover file; any other listen error gives 0.
    if (server_.serverError() != QAbstractSocket::AddressInUseError) return 0;
    if (AnotherCopyAnswers()) return 0;
    // The socket file of a copy that ended without removing it (killed, crashed).
    QLocalServer::removeServer(socketPath_);
    return server_.listen(socketPath_) ? 1 : 0;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Each connection keeps its own buffer, since one message may arrive over several
        // readyRead signals.
        pending_.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before the readyRead connection existed are read now.
        OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    QByteArray& buffer = it.value();
    buffer += socket->readAll();
    if (buffer.size() < 4) return;

    QDataStream in(buffer);
    quint32 length = 0;
    in >> length;
    if (length == 0xFFFFFFFFu) length = 0;  // QDataStream's form of an empty (null) byte array
    // An oversized length drops the connection without buffering further, and the sender gets no
    // answer.
    if (length > kLongestMessage) {
        pending_.erase(it);
        socket->abort();
        return;
    }
    // Incomplete: the buffer is kept for the next readyRead; for example, length 10 needs 14 bytes
    // in all.
    if (static_cast<quint32>(buffer.size()) < 4 + length) return;

    const QString path = QString::fromUtf8(buffer.mid(4, static_cast<qsizetype>(length)));
    // Erasing before the emit makes later bytes on this socket fail the lookup above, so they are
    // ignored.
    pending_.erase(it);
    emit PathHandedOver(path);
    socket->write(&kAnswer, 1);
    socket->flush();
    socket->disconnectFromServer();
}
