#pragma once

#include "pipeline/sfv_check.h"
#include "pipeline/write_close_log.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// How an item's upload is judged complete.
struct CompletionRules {
    // How long the files must stay unchanged where nothing better tells that the writer is done.
    std::chrono::milliseconds quiet{60000};
    const WriteCloseLog* closes = nullptr;
    // Off in FTP-assisted mode: the server has said that the transfer ended.
    bool writerCheck = true;
    // Off for an item resumed after a restart: the close of its writer happened before this run.
    bool closeRequired = true;
    // The writer probe (ProbeFileWriter unless tests put in another).
    std::function<int(const QString& path, int& error, bool& certain)> probe;
};

// One item's wait for its upload to be complete, one look at a time. A look asks, in order:
// - the writer: done when a write lease can be taken (the file is ours), or when /proc shows no
//   writer and every process could be read; when neither can tell (another user's upload, whose
//   processes may not be looked into), only once a watcher has seen the writer close the file and
//   the file has not changed for the quiet period;
// - the .sfv, when the item has one: every listed file has its CRC;
// - an archive set without .sfv: every volume from the first on is there, without a gap, and no
//   volume has changed for the quiet period.
class UploadCompletion {
public:
    using Clock = std::chrono::steady_clock;

    UploadCompletion(const QString& itemPath, const QString& sfvPath, const CompletionRules& rules,
                     Clock::time_point now = Clock::now());

    Readiness Check(Clock::time_point now = Clock::now());

private:
    Readiness CheckWriter(bool& certain);
    // Whether the files have kept their sizes and times for the quiet period.
    bool Quiet(const QStringList& files, Clock::time_point now);

    QString item_;
    SfvCrcMap listed_;
    bool hasSfv_ = false;
    bool archiveSet_ = false;
    CompletionRules rules_;
    QByteArray signature_;
    bool looked_ = false;
    Clock::time_point changed_;
};
