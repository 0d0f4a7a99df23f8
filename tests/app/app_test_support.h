#pragma once

#include "common/text_bytes.h"
#include "common/sandbox.h"
#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"
#include "support/log_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

// Handles events until `done` holds or `timeoutMs` passed; returns `done`'s last answer.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A sandbox whose database is open.
class DatabaseSandbox : public Sandbox {
public:
    DatabaseSandbox() {
        SetPasswordKeyFile(File(QStringLiteral("key")));
        opened_ = OpenDatabase(File(kDatabaseFileName)) == 1;
    }
    ~DatabaseSandbox() {
        CloseDatabase();
        CloseLogFiles();
        SetPasswordKeyFile(QString());
    }
    bool Opened() const { return opened_; }

    // Writes the one Globalset row, columns by position.
    static int WriteGlobalset(const QStringList& values) {
        const QStringList names = {QStringLiteral("种子自动存放目录"), QStringLiteral("BT文件存放目录"),
                                   QStringLiteral("宣传文件存放目录"), QStringLiteral("Tracker"),
                                   QStringLiteral("Node"), QStringLiteral("触发做种的文件类型"),
                                   QStringLiteral("网站信息")};
        const FieldPairList keys;
        return SaveRecord(MakeFieldPairs(names, values), kGlobalsetTable, &keys, 0);
    }

    static TextRowList Rows(const QString& statement) { return SelectRows(statement); }

private:
    bool opened_ = false;
};

// UTF-16LE with the mark and CR LF line ends, as a language file is saved.
inline QByteArray Utf16File(const QStringList& lines, const QString& lineEnd = QStringLiteral("\r\n")) {
    const QString text = lines.join(lineEnd) + lineEnd;
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
