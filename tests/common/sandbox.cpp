/*
 * Points the program folder at a fresh temporary folder for the sandbox's life, then clears it,
 * and writes or reads files inside that folder.
 */
#include "common/sandbox.h"

#include "support/program_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

Sandbox::Sandbox() { SetProgramFolder(dir_.path()); }

Sandbox::~Sandbox() { SetProgramFolder(QString()); }

QString Sandbox::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    return path;
}

QByteArray Sandbox::Read(const QString& name) const {
    // An absolute name, such as a path Write returned, is used as it is; a relative one resolves
    // below the sandbox.
    QFile file(QFileInfo(name).isAbsolute() ? name : File(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
