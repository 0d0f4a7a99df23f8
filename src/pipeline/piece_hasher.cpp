/*
 * Computes the SHA-1 of each fixed-size piece of the content formed by the files laid end to end.
 * Every thread runs PieceJob::Run on one shared job. It claims piece numbers from an atomic
 * counter and writes each hash into that piece's own 20-byte slot of one buffer. The first error
 * is kept and stops the other threads at their next claim. HashPieces returns 1 with the hashes,
 * or 0 with the error text.
 */
#include "pipeline/piece_hasher.h"

#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Small enough to stay in the core's cache between the read and the hash.
constexpr qint64 kSliceSize = 256 * 1024;
constexpr int kHashSize = 20;

// What all hashing threads share: the content's layout, the next piece to take and the first error.
class PieceJob {
public:
    // The stop token, the progress pointer and the output must be set before any thread runs. The
    // progress function is the caller's own, and it stays valid because HashPieces joins every
    // thread before returning.
    void SetStop(std::stop_token stop) { stop_ = stop; }
    void SetProgress(const std::function<void(int)>* progress) { progress_ = progress; }

    // Tells the progress once per percent, whichever thread gets there.
    void PieceDone() {
        // With zero pieces this returns before the division.
        if (!progress_ || !*progress_ || pieceCount_ == 0) return;
        const qint64 done = ++donePieces_;
        // For example, with 1000 pieces the 15th finished piece gives 1%.
        const int percent = static_cast<int>(done * 100 / pieceCount_);
        int shown = shownPercent_.load();
        // Only the thread whose compare-exchange raises shownPercent_ calls progress, so each
        // percent is told at most once. A percent can be skipped when another thread raises the
        // value past it first, and the callback may run on any hashing thread.
        while (percent > shown)
            if (shownPercent_.compare_exchange_weak(shown, percent)) return (*progress_)(percent);
    }

    // starts_ holds each file's offset in the joined content. The piece count rounds up: 1,000,000
    // bytes in pieces of 262,144 give 4 pieces, the last of them 213,568 bytes. Empty content
    // gives 0 pieces.
    PieceJob(const std::vector<ContentFile>& files, int pieceSize)
        : files_(files), pieceSize_(pieceSize) {
        qint64 offset = 0;
        starts_.reserve(files.size());
        for (const ContentFile& file : files) {
            starts_.push_back(offset);
            offset += file.size;
        }
        totalSize_ = offset;
        pieceCount_ = (totalSize_ + pieceSize - 1) / pieceSize;
    }

    qint64 PieceCount() const { return pieceCount_; }
    // Where piece i's hash goes: 20 bytes at hashes + 20 i; each thread writes only its pieces.
    void SetOutput(unsigned char* hashes) { hashes_ = hashes; }

    // The exchange under the lock keeps only the first message; later failures change nothing.
    void Fail(const QString& text) {
        std::lock_guard lock(errorLock_);
        if (!failed_.exchange(true)) error_ = text;
    }
    bool Failed() const { return failed_.load(); }
    QString Error() const {
        std::lock_guard lock(errorLock_);
        return error_;
    }

    // The body of one hashing thread.
    void Run(const EVP_MD* sha1) {
        Worker worker(*this, sha1);
        worker.Run();
    }

private:
    class Worker {
    public:
        Worker(PieceJob& job, const EVP_MD* sha1)
            : job_(job), sha1_(sha1), context_(EVP_MD_CTX_new(), EVP_MD_CTX_free),
              slice_(new unsigned char[kSliceSize]) {}
        ~Worker() { CloseFile(); }

        void Run() {
            if (!context_) return job_.Fail(QStringLiteral("SHA-1 is not available"));
            for (;;) {
                // Each piece number goes to exactly one thread. The counter may run past
                // pieceCount_, and every claim beyond it just ends that thread.
                const qint64 piece = job_.nextPiece_.fetch_add(1);
                if (piece >= job_.pieceCount_ || job_.Failed()) return;
                // A stop is recorded as the error "stopped", so HashPieces returns 0 and not a
                // partial result.
                if (job_.stop_.stop_requested()) return job_.Fail(QStringLiteral("stopped"));
                if (!HashPiece(piece)) return;
                job_.PieceDone();
            }
        }

    private:
        bool HashPiece(qint64 piece) {
            qint64 offset = piece * job_.pieceSize_;
            // Only the last piece can be shorter than pieceSize_.
            qint64 left = std::min<qint64>(job_.pieceSize_, job_.totalSize_ - offset);
            if (EVP_DigestInit_ex(context_.get(), sha1_, nullptr) != 1) return Fail(QStringLiteral("SHA-1 failed"));
            // The last file that starts at or before the offset and is not empty holds it.
            size_t index = std::upper_bound(job_.starts_.begin(), job_.starts_.end(), offset) -
                           job_.starts_.begin() - 1;
            while (left > 0) {
                // Skips empty files and files the offset has passed. For sizes 10, 0 and 5, offset
                // 10 starts in the third file, and a piece crossing a file end moves on here.
                while (job_.files_[index].size == 0 ||
                       offset >= job_.starts_[index] + job_.files_[index].size)
                    ++index;
                const qint64 inFile = offset - job_.starts_[index];
                // Each read is bounded by what is left of the piece, by the slice size and by what
                // is left of the file.
                const qint64 count = std::min({left, kSliceSize, job_.files_[index].size - inFile});
                if (!ReadSlice(index, inFile, count)) return false;
                if (EVP_DigestUpdate(context_.get(), slice_.get(), count) != 1)
                    return Fail(QStringLiteral("SHA-1 failed"));
                offset += count;
                left -= count;
            }
            unsigned int length = 0;
            // The hash goes straight into this piece's slot, and no other thread writes there.
            if (EVP_DigestFinal_ex(context_.get(), job_.hashes_ + piece * kHashSize, &length) != 1 ||
                length != kHashSize)
                return Fail(QStringLiteral("SHA-1 failed"));
            return true;
        }

        bool ReadSlice(size_t index, qint64 inFile, qint64 count) {
            if (!OpenFile(index)) return false;
            qint64 done = 0;
            while (done < count) {
                // pread loops over short reads. A read that returns 0 before count means the file
                // shrank after it was listed.
                const ssize_t got = ::pread(fd_, slice_.get() + done, count - done, inFile + done);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return Fail(FileError(index, QString::fromLocal8Bit(std::strerror(errno))));
                if (got == 0) return Fail(FileError(index, QStringLiteral("ended early")));
                done += got;
            }
            return true;
        }

        // Keeps one file open: pieces are taken in order, so the next slice is nearly always in
        // the same file.
        bool OpenFile(size_t index) {
            if (fd_ >= 0 && openIndex_ == index) return true;
            CloseFile();
            const ContentFile& file = job_.files_[index];
            fd_ = ::open(file.diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd_ < 0) return Fail(FileError(index, QString::fromLocal8Bit(std::strerror(errno))));
            struct stat st {};
            // O_NOFOLLOW together with the checks of type, inode and device rejects a file
            // replaced or turned into a link since it was listed.
            if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
                static_cast<quint64>(st.st_ino) != file.inode ||
                static_cast<quint64>(st.st_dev) != file.device)
                return Fail(FileError(index, QStringLiteral("replaced while it was hashed")));
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
            openIndex_ = index;
            return true;
        }

        void CloseFile() {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        }

        QString FileError(size_t index, const QString& what) const {
            return QStringLiteral("%1: %2").arg(
                QFile::decodeName(QByteArray::fromStdString(job_.files_[index].diskPath)), what);
        }

        bool Fail(const QString& text) {
            job_.Fail(text);
            return false;
        }

        PieceJob& job_;
        const EVP_MD* sha1_;
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
        std::unique_ptr<unsigned char[]> slice_;
        int fd_ = -1;
        // Meaningful only while fd_ is open.
        size_t openIndex_ = 0;
    };

    // A reference: the caller's vector must outlive every thread.
    const std::vector<ContentFile>& files_;
    std::vector<qint64> starts_;
    const qint64 pieceSize_;
    qint64 totalSize_ = 0;
    qint64 pieceCount_ = 0;
    unsigned char* hashes_ = nullptr;
    std::atomic<qint64> nextPiece_{0};
    std::stop_token stop_;
    const std::function<void(int)>* progress_ = nullptr;
    std::atomic<qint64> donePieces_{0};
    std::atomic<int> shownPercent_{0};
    std::atomic<bool> failed_{false};
    mutable std::mutex errorLock_;
    QString error_;
};

}  // namespace

int HashPieces(const std::vector<ContentFile>& files, int pieceSize, QByteArray& hashes,
               QString& error, int threadCount, std::stop_token stop,
               const std::function<void(int percent)>& progress) {
    // Cleared first, so the result is empty after any failure.
    hashes.clear();
    if (pieceSize <= 0) {
        error = QStringLiteral("invalid piece size %1").arg(pieceSize);
        return 0;
    }
    std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> sha1(EVP_MD_fetch(nullptr, "SHA1", nullptr), EVP_MD_free);
    if (!sha1) {
        error = QStringLiteral("SHA-1 is not available");
        return 0;
    }
    PieceJob job(files, pieceSize);
    job.SetStop(stop);
    job.SetProgress(&progress);
    // The whole buffer exists before any thread starts. Zero pieces give an empty buffer and a
    // result of 1.
    QByteArray out(job.PieceCount() * kHashSize, '\0');
    job.SetOutput(reinterpret_cast<unsigned char*>(out.data()));
    {
        // The calling thread hashes too: threadCount threads in all.
        std::vector<std::jthread> helpers;
        // A thread that cannot be created ends the loop early, and with threadCount of 1 or less
        // only the calling thread hashes.
        try {
            for (int i = 1; i < threadCount; ++i)
                helpers.emplace_back([&job, &sha1] { job.Run(sha1.get()); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for still hash every piece.
        }
        // The helpers are jthreads joined at the end of this block, so Failed() and out are read
        // only after every thread has finished.
        job.Run(sha1.get());
    }
    if (job.Failed()) {
        error = job.Error();
        return 0;
    }
    // hashes is set only on success.
    hashes = out;
    return 1;
}
