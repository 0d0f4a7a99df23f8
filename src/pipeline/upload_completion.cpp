/*
 * Decides, one look at a time, whether an item's upload is finished, keeping its state between
 * looks. The constructor reads the .sfv, if there is one, and notes whether the item is an archive
 * volume. Check then tests that the item exists and that its writer is done. When the probe cannot
 * tell, it also requires a seen close and a quiet period. Last it checks the .sfv CRCs or the
 * volume set. Quiet compares a size and modification-time signature with the previous look's and
 * restarts the quiet period on any change.
 */
#include "pipeline/upload_completion.h"

#include "pipeline/archive_extraction.h"
#include "pipeline/linux/writer_check.h"
#include "pipeline/volume_set.h"
#include "support/log_writer.h"
#include "support/system_error_text.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

UploadCompletion::UploadCompletion(const QString& itemPath, const QString& sfvPath,
                                   const CompletionRules& rules, Clock::time_point now)
    : item_(itemPath), rules_(rules), changed_(now) {
    // An .sfv that cannot be opened leaves hasSfv_ false, so the item falls back to the volume-set
    // and quiet checks.
    if (!sfvPath.isEmpty()) hasSfv_ = ReadSfvFile(sfvPath, listed_) == 1;
    archiveSet_ = DescribeVolume(itemPath).inSet;
}

Readiness UploadCompletion::Check(Clock::time_point now) {
    struct stat status;
    if (::lstat(QFile::encodeName(item_).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Readiness::Missing : Readiness::Unreadable;
    // This stays true when the writer check is off, so neither the close record nor the quiet
    // period is required then.
    bool certain = true;
    if (rules_.writerCheck) {
        const Readiness writer = CheckWriter(certain);
        if (writer != Readiness::Complete) return writer;
    }
    if (!certain) {
        if (rules_.closeRequired && !(rules_.closes && rules_.closes->Seen(item_))) {
            LogLine(QStringLiteral("WhetherCouldMakeSeed:no close seen:") + item_);
            return Readiness::NotYet;
        }
        // Archive sets skip this single-file test; the set is judged below by its .sfv or by a
        // quiet test over all its volumes.
        if (!archiveSet_ && !Quiet({item_}, now)) return Readiness::NotYet;
    }
    // The .sfv check takes the place of the set check. Entries already verified have left listed_,
    // so each look hashes only the rest.
    if (hasSfv_) return CheckSfvList(item_, listed_);
    if (archiveSet_) {
        const QStringList volumes = FindVolumeSet(item_);
        if (volumes.isEmpty()) {
            LogLine(QStringLiteral("WhetherCouldMakeSeed:volume missing:") + item_);
            // Quiet over no files records an empty signature; unless the last look also found a
            // gap, the quiet period restarts now.
            Quiet({}, now);  // a gap is a change too
            return Readiness::NotYet;
        }
        if (!Quiet(volumes, now)) return Readiness::NotYet;
    }
    return Readiness::Complete;
}

Readiness UploadCompletion::CheckWriter(bool& certain) {
    int error = 0;
    const int handle = rules_.probe ? rules_.probe(item_, error, certain)
                                    : ProbeFileWriter(item_, error, certain);
    LogLine(QStringLiteral("WhetherCouldMakeSeed:") + QString::number(handle) + QLatin1Char(' ') +
            SystemErrorText(error) + QLatin1Char(' ') + QString::number(error));
    // The probe sets certain. A Complete here with certain false still leaves Check to require the
    // close record and the quiet period.
    if (handle >= 0) return Readiness::Complete;
    if (error == ENOENT || error == ENOTDIR) return Readiness::Missing;
    if (error == EAGAIN || error == EBUSY) return Readiness::NotYet;
    return Readiness::Unreadable;
}

bool UploadCompletion::Quiet(const QStringList& files, Clock::time_point now) {
    QByteArray signature;
    for (const QString& file : files) {
        struct stat status;
        if (::stat(QFile::encodeName(file).constData(), &status) != 0) return false;
        signature += QFile::encodeName(file) + ':' + QByteArray::number(qint64(status.st_size)) + ':' +
                     QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
                     QByteArray::number(qint64(status.st_mtim.tv_nsec)) + '\n';
    }
    // The quiet period runs from the worker's start unless a look after it finds a change.
    if (looked_ && signature != signature_) changed_ = now;
    signature_ = signature;
    looked_ = true;
    const bool quiet = now - changed_ >= rules_.quiet;
    if (!quiet) LogLine(QStringLiteral("WhetherCouldMakeSeed:not quiet yet:") + item_);
    return quiet;
}
