#pragma once

#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// One running copy per executable file. The running copy listens on a local socket in the user's
// runtime folder; a later copy of the same file hands its command-line path to it and ends. The
// socket's name comes from the CRC-32 slot of the single-instance key and from the executable's
// canonical path, so copies stored as different files run side by side.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance(const QString& socketFolder, const QString& executablePath, const QString& key,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR, or Qt's runtime location when it is not set.
    static QString DefaultSocketFolder();
    // The slot (0-19) of a key: CRC-32 of its UTF-16 bytes, kept open, modulo 20. The empty key
    // gives 15.
    static int Slot(const QString& key);
    QString SocketPath() const { return socketPath_; }

    // Asks a running copy to take `path`, waiting up to `timeoutMs` for its answer. 1: handed
    // over (this copy ends); 0: no copy answers here (none runs, or a dead one left its socket);
    // -1: a copy took the connection but did not answer in time.
    int HandOff(const QString& path, int timeoutMs = 30000);

    // Makes this copy the one that later copies find. A socket left by a dead copy is replaced;
    // one that a live copy answers on is left alone (result 0). 1 when listening.
    int Register();
    bool IsRegistered() const { return server_.isListening(); }

signals:
    // A later copy started: show the window, then take its path (possibly empty).
    void PathHandedOver(const QString& path);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    bool AnotherCopyAnswers() const;

    QString socketPath_;
    QLocalServer server_;
    QHash<QLocalSocket*, QByteArray> pending_;
};
