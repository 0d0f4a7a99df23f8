/*
 * Finds an item's .sfv companion, reads its name and CRC lines into an ordered map, and checks the
 * listed files against it. IsUploadComplete first probes the item's writer and turns the probe's
 * errno into a Readiness, then CheckSfvList walks the map. Each listed file that matches leaves
 * the map, so the map shrinks across attempts and a later call resumes at the first file not yet
 * verified. Names are screened twice: when read, against absolute paths and "..", and before
 * hashing, for their real location and type.
 */
#include "pipeline/sfv_check.h"

#include "support/paths.h"
#include "pipeline/linux/writer_check.h"
#include "support/log_writer.h"
#include "support/stop_wait.h"
#include "support/system_error_text.h"
#include "support/text_file_reader.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace {
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// A name of a .sfv must stay inside the folder that holds the .sfv: no absolute name, no "..".
bool StaysInFolder(const QString& name) {
    if (name.startsWith(QLatin1Char('/'))) return false;
    // Every '/'-separated part is compared whole, so ".." is caught at the start, middle or end
    // (e.g. "a/../../x"), while a name such as "a..b" still passes.
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QStringLiteral("..")) return false;
    return true;
}

enum class Listed { Regular, Missing, Refused };

// What a listed name is: only a regular file inside the folder (after links are followed) is
// ever opened; a pipe or a device would block or never end.
Listed ListedFile(const QString& folder, const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return Listed::Missing;
    // Both paths are canonical, so links resolve before the prefix test. The added '/' keeps a
    // sibling such as /srv/up2 from passing as inside /srv/up. An empty base means the folder
    // itself could not be resolved.
    const QString real = file.canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (!file.isFile() || base.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
        return Listed::Refused;
    return Listed::Regular;
}

// The logs print CRCs with %d, as signed numbers.
QString Signed(uint32_t value) { return QString::number(static_cast<int32_t>(value)); }
}  // namespace

QString FindSfvFile(const QString& C, std::stop_token stop, std::chrono::milliseconds wait) {
    // The set's name without its volume number, whatever the number's width.
    static const QRegularExpression volumeNumber(QStringLiteral("\\.part\\d+$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // Example: /up/x.part01.rar becomes /up/x.part01, then /up/x, then /up/x.sfv; an item with no
    // volume number only loses its extension.
    QString sfv = CutAtLastDot(C);
    sfv.remove(volumeNumber);
    sfv += QLatin1String(".sfv");
    // The wait comes before the lookup, so an .sfv that appears during it is still found.
    SleepUnlessStopped(stop, wait);
    return QFileInfo::exists(sfv) ? sfv : QString();
}

uint32_t SfvHexValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // "0x" is skipped only when a hex digit follows it, so "0x" alone or "0xg" reads as the single
    // digit 0.
    if (i + 2 < text.size() && text.at(i) == QLatin1Char('0') &&
        (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')) &&
        HexDigit(text.at(i + 2)) >= 0)
        i += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text.at(i));
        if (digit < 0) break;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Clamping keeps value from wrapping while more digits are read. For example, nine digits
        // "FFFFFFFFF" set overflow, and the result is 0xFFFFFFFF whatever the sign.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    const auto result = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - result) : result;
}

int ReadSfvFile(const QString& sfvPath, SfvCrcMap& map) {
    TextFileReader file(0);
    if (!file.Open(sfvPath, TextFileReader::modeRead)) return 0;
    LogLine(QStringLiteral("file1.Open(:"));
    QString line;
    try {
        while (file.ReadString(line)) {
            if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
            // Splitting at the last space keeps spaces inside names: "my file.rar 1A2B3C4D" gives
            // the name "my file.rar". A line with no space is used whole as both the name and the
            // CRC text.
            const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
            const QString name = space < 0 ? line : line.left(space);
            if (!StaysInFolder(name)) {
                LogLine(QStringLiteral("ReadSfvFile:refused:") + name);
                continue;
            }
            map[name] = SfvHexValue(space < 0 ? line : line.mid(space + 1));
        }
    } catch (const TextFileReader::ReadError&) {
        // What was read so far stands; an unreadable rest adds nothing.
    }
    file.Close();
    return 1;
}

Readiness IsUploadComplete(const QString& C, SfvCrcMap& map) {
    int error = 0;
    const int handle = ProbeFileWriter(C, error);
    LogLine(QStringLiteral("WhetherCouldMakeSeed:") + QString::number(handle) + QLatin1Char(' ') +
            SystemErrorText(error) + QLatin1Char(' ') + QString::number(error));
    if (handle < 0) {
        // ENOENT and ENOTDIR mean the item is gone; EAGAIN and EBUSY mean a writer still holds it;
        // any other error, such as EACCES or EIO, is Unreadable.
        if (error == ENOENT || error == ENOTDIR) return Readiness::Missing;
        if (error == EAGAIN || error == EBUSY) return Readiness::NotYet;
        return Readiness::Unreadable;
    }
    return CheckSfvList(C, map);
}

Readiness CheckSfvList(const QString& C, SfvCrcMap& map) {

    const QString folder = FolderOf(C);
    // The loop always takes the first key and removes it only on a match. A mismatch therefore
    // leaves that file first for the next attempt, and files already verified are not hashed
    // again.
    while (map.GetCount() > 0) {
        const QString name = map.KeyAt(0);
        const uint32_t expected = map.Value(name);
        const QString path = JoinPath(folder, name);
        const Listed listed = ListedFile(folder, path);
        if (listed == Listed::Refused) {
            LogLine(QStringLiteral("compare:refused:") + name);
            return Readiness::Unreadable;
        }
        // A missing file counts as CRC 0, so it matches only an entry expecting 0; otherwise the
        // attempt ends NotYet.
        const uint32_t crc = listed == Listed::Regular ? FileCrc32(path) : 0;
        if (crc != expected) {
            LogLine(QStringLiteral("compare:") + Signed(expected) + QStringLiteral(" : ") + Signed(crc));
            return Readiness::NotYet;
        }
        map.RemoveKey(name);
    }
    return Readiness::Complete;
}
