#include "pipeline/archive_extraction.h"

#include "pipeline/folder_copy.h"
#include "pipeline/out_of_space.h"
#include "support/paths.h"
#include "support/code_page.h"
#include "support/log_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <vector>

namespace {
bool Exists(const QString& path) { return QFileInfo::exists(path); }

// "x.part7.rar" → "x.part", "7", ".rar"; the padding of the first volume is found on disk.
QStringList PartSet(const QRegularExpressionMatch& m) {
    const QString head = m.captured(1);
    const QString digits = m.captured(2);
    const QString tail = m.captured(3);
    QStringList volumes;
    for (qsizetype width = digits.size(); width >= 1; --width) {
        auto name = [&](int n) { return head + QString::number(n).rightJustified(width, u'0') + tail; };
        if (!Exists(name(1))) continue;
        int n = 1;
        for (; Exists(name(n)); ++n) volumes << name(n);
        if (Exists(name(n + 1))) volumes.clear();  // a volume is missing in between
        break;
    }
    return volumes;
}

// "x.rar" then "x.r00" … "x.r99", "x.s00" …, in the letter case of the name given.
QStringList OldRarSet(const QString& base, bool upper) {
    const QString first = base + (upper ? QStringLiteral(".RAR") : QStringLiteral(".rar"));
    if (!Exists(first)) return {};
    QStringList volumes{first};
    for (char16_t letter = upper ? u'R' : u'r'; letter <= (upper ? u'Z' : u'z'); ++letter) {
        for (int n = 0; n < 100; ++n) {
            const QString name = base + QLatin1Char('.') + QChar(letter) +
                                 QString::number(n).rightJustified(2, u'0');
            if (!Exists(name)) {
                const QString next = n < 99 ? base + QLatin1Char('.') + QChar(letter) +
                                                  QString::number(n + 1).rightJustified(2, u'0')
                                            : QString();
                return !next.isEmpty() && Exists(next) ? QStringList() : volumes;
            }
            volumes << name;
        }
    }
    return volumes;
}

QStringList SplitSet(const QString& base, qsizetype width) {
    QStringList volumes;
    auto name = [&](int n) { return base + QLatin1Char('.') + QString::number(n).rightJustified(width, u'0'); };
    int n = 1;
    for (; Exists(name(n)); ++n) volumes << name(n);
    if (Exists(name(n + 1))) volumes.clear();  // a volume is missing in between
    return volumes;
}

void LogRefused(const QString& entry) {
    LogLine(QStringLiteral("ExtractWithWinRAR:refused:") + entry);
}

void LogFailed(const QString& archive, const QString& why) {
    LogLine(QStringLiteral("ExtractWithWinRAR:failed:") + archive + QLatin1Char(':') + why);
}

// A relative path whose parts never climb: no leading '/', no "..", no empty name.
bool StaysInside(const QString& relative) {
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/'))) return false;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String("..")) return false;
    return true;
}

// A symbolic link is allowed when its target, read from the link's own folder, stays inside.
bool LinkStaysInside(const QString& entry, const QString& target) {
    if (target.isEmpty() || target.startsWith(QLatin1Char('/'))) return false;
    int depth = 0;
    const QStringList parts = (FolderOf(entry) + QLatin1Char('/') + target)
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".")) continue;
        depth += part == QLatin1String("..") ? -1 : 1;
        if (depth < 0) return false;
    }
    return true;
}

QString EntryText(const char* utf8, const char* raw) {
    if (utf8) return QString::fromUtf8(utf8);
    return raw ? FromCodePage(QByteArray(raw)) : QString();
}

// libarchive keeps names in the thread's locale; UTF-8 keeps every name whole, whatever the
// program's own locale is.
class Utf8Locale {
public:
    Utf8Locale() : utf8_(newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (utf8_) previous_ = uselocale(utf8_);
    }
    ~Utf8Locale() {
        if (!utf8_) return;
        uselocale(previous_);
        freelocale(utf8_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = nullptr;
};

struct Archives {
    archive* reader = archive_read_new();
    archive* writer = archive_write_disk_new();
    ~Archives() {
        archive_read_free(reader);
        archive_write_free(writer);
    }
};

enum class EntryOutcome { Written, Refused, Failed };

// An archive can declare far more than the disk holds (a bomb, or simply the wrong disk): such an
// entry ends the extraction before a byte of it is written, so the disk is never filled and the
// other programs on it keep working.
bool RoomFor(const QString& root, la_int64_t bytes, const QString& entryName,
             const QString& archivePath) {
    const la_int64_t free = FreeBytes(root);
    if (free < 0 || bytes <= free) return true;
    NoteOutOfSpace();
    LogFailed(archivePath, QStringLiteral("no space for %1: %2 bytes, %3 free")
                               .arg(entryName)
                               .arg(bytes)
                               .arg(free));
    return false;
}

// A regular entry whose size is known up front is checked whole; the others (no size, or sparse,
// whose holes take no space) are checked block by block as they are written.
bool SizeKnownUpFront(archive_entry* entry) {
    return archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry) &&
           archive_entry_sparse_count(entry) == 0;
}

// Copies one entry's data. A set whose later volume is missing can end an entry early or run on
// into bytes that are not its own without an error from the reader, so the amount written is
// checked against the size the entry declares (sparse entries may end in a hole).
EntryOutcome CopyData(archive* reader, archive* writer, archive_entry* entry,
                      const QString& root, const QString& name, const QString& archivePath) {
    const bool checkBlocks = !SizeKnownUpFront(entry);
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t end = 0;
    for (;;) {
        const int r = archive_read_data_block(reader, &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            LogFailed(archivePath, QString::fromUtf8(archive_error_string(reader)));
            return EntryOutcome::Failed;
        }
        if (checkBlocks && !RoomFor(root, static_cast<la_int64_t>(size), name, archivePath))
            return EntryOutcome::Failed;
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
            NoteIfOutOfSpace(std::error_code(archive_errno(writer), std::generic_category()), root);
            LogFailed(archivePath, QString::fromUtf8(archive_error_string(writer)));
            return EntryOutcome::Failed;
        }
        end = std::max(end, offset + static_cast<la_int64_t>(size));
    }
    if (!archive_entry_size_is_set(entry) || archive_entry_filetype(entry) != AE_IFREG)
        return EntryOutcome::Written;
    const la_int64_t declared = archive_entry_size(entry);
    if (end == declared || (end < declared && archive_entry_sparse_count(entry) > 0))
        return EntryOutcome::Written;
    LogFailed(archivePath, QStringLiteral("damaged or missing volume"));
    return EntryOutcome::Failed;
}

EntryOutcome ExtractEntry(Archives& a, archive_entry* entry, const QString& root,
                          const QString& archivePath) {
    const QString name =
        EntryText(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
    const mode_t type = archive_entry_filetype(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    const QString linkTarget = hardlink ? EntryText(archive_entry_hardlink_utf8(entry), hardlink)
                                        : QString();
    bool safe = StaysInside(name) && (!hardlink || StaysInside(linkTarget));
    if (type == AE_IFLNK)
        safe = safe && LinkStaysInside(name, EntryText(archive_entry_symlink_utf8(entry),
                                                       archive_entry_symlink(entry)));
    else if (!hardlink && type != AE_IFREG && type != AE_IFDIR)
        safe = false;  // device nodes, pipes and sockets have no place in a release
    if (!safe) {
        LogRefused(name);
        archive_read_data_skip(a.reader);
        return EntryOutcome::Refused;
    }
    if (SizeKnownUpFront(entry) && !hardlink &&
        !RoomFor(root, archive_entry_size(entry), name, archivePath))
        return EntryOutcome::Failed;
    archive_entry_copy_pathname(entry, QFile::encodeName(root + QLatin1Char('/') + name).constData());
    if (hardlink)
        archive_entry_copy_hardlink(
            entry, QFile::encodeName(root + QLatin1Char('/') + linkTarget).constData());
    if (archive_write_header(a.writer, entry) < ARCHIVE_WARN) {
        LogFailed(archivePath, QString::fromUtf8(archive_error_string(a.writer)));
        archive_read_data_skip(a.reader);
        return EntryOutcome::Refused;
    }
    const EntryOutcome outcome = CopyData(a.reader, a.writer, entry, root, name, archivePath);
    archive_write_finish_entry(a.writer);
    return outcome;
}
}  // namespace

QStringList FindVolumeSet(const QString& archive) {
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rar(QStringLiteral("^(.*)\\.(rar|[r-z]\\d\\d)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression split(QStringLiteral("^(.*)\\.(\\d{3})$"));
    if (const auto m = part.match(archive); m.hasMatch()) return PartSet(m);
    if (const auto m = rar.match(archive); m.hasMatch())
        return OldRarSet(m.captured(1), m.captured(2).at(0).isUpper());
    if (const auto m = split.match(archive); m.hasMatch())
        return SplitSet(m.captured(1), m.captured(2).size());
    if (Exists(archive)) return {archive};
    return {};
}

int ExtractArchiveSet(const QString& archivePath, const QString& destination) {
    const QStringList volumes = FindVolumeSet(archivePath);
    if (volumes.isEmpty()) {
        LogFailed(archivePath, QStringLiteral("volume missing"));
        return 0;
    }
    CreateFolderPath(destination);
    // The real folder, so that a link in the operator's own path is not taken for one in the
    // archive.
    const QString root = QFileInfo(destination).canonicalFilePath();
    if (root.isEmpty()) {
        LogFailed(archivePath, QStringLiteral("no destination ") + destination);
        return 0;
    }

    const Utf8Locale utf8;
    Archives a;
    archive_read_support_filter_all(a.reader);
    archive_read_support_format_all(a.reader);
    // Names that are not marked as Unicode are in the code page of the machine that packed them.
    archive_read_set_options(a.reader, ("hdrcharset=" + CodePageName().toStdString()).c_str());
    archive_write_disk_set_options(a.writer, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                 ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                 ARCHIVE_EXTRACT_SAFE_WRITES);
    archive_write_disk_set_standard_lookup(a.writer);

    std::vector<QByteArray> names;
    for (const QString& volume : volumes) names.push_back(QFile::encodeName(volume));
    std::vector<const char*> list;
    for (const QByteArray& name : names) list.push_back(name.constData());
    list.push_back(nullptr);
    if (archive_read_open_filenames(a.reader, list.data(), 1 << 20) != ARCHIVE_OK) {
        LogFailed(archivePath, QString::fromUtf8(archive_error_string(a.reader)));
        return 0;
    }

    bool refused = false;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.reader, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            LogFailed(archivePath, QString::fromUtf8(archive_error_string(a.reader)));
            return 0;
        }
        const EntryOutcome outcome = ExtractEntry(a, entry, root, archivePath);
        if (outcome == EntryOutcome::Failed) return 0;
        refused = refused || outcome == EntryOutcome::Refused;
    }
    return refused ? -1 : 1;
}
