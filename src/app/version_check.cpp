/*
 * Checks for a newer release by downloading a UTF-16 change log over HTTP from a configured host.
 * FetchChangeLog validates the host, fetches the log with libcurl under size and time limits, and
 * decodes it. NewestVersion scans line starts for version numbers, and CheckLatestVersion compares
 * the result with the running version and keeps the matching log entry. ReportVersionCheck turns
 * the outcome into a message or a download prompt, and a failed fetch leaves the check with its
 * default result.
 */
#include "app/version_check.h"

#include "publish/curl_support.h"
#include "support/tesspar_ini.h"
#include "support/leading_int.h"
#include "support/message_box.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

#include <cstring>
#include <limits>

namespace {
const QString kChangeLogName = QStringLiteral("BT发布软件更新日志.txt");
const QString kFailedText = QStringLiteral("打开更新日志文件失败");
const QString kFailedCaption = QStringLiteral("请确保网络连接正常，或者稍后重试！");
const QString kNewVersionCaption = QStringLiteral("发现新版本，请确认是否下载");
const QString kUpToDateText = QStringLiteral("你当前版本已经是最新版！");
constexpr int kLowestVersion = 2000;
constexpr size_t kLongestLog = 16u << 20;

// A host name, IPv4 or bracketed IPv6 address with an optional port; nothing that could carry
// a path, credentials or a header line into the request.
bool IsPlainHost(const QString& host) {
    // The pattern is anchored at both ends, so a slash, '@', space or line break anywhere rejects
    // the host; for example, 'example.org:8080' and '[::1]' pass.
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

struct Download {
    QByteArray body;
    bool tooLong = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    const size_t bytes = size * count;
    // The check comes before appending, so the body never grows beyond kLongestLog, which is 16
    // MiB.
    if (download->body.size() + bytes > kLongestLog) {
        download->tooLong = true;
        return 0;  // ends the transfer with a write error
    }
    download->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

QString FromUtf16Le(const QByteArray& bytes) {
    // An odd trailing byte is dropped, and each pair is read low byte first; for example, bytes 41
    // 00 give 'A'.
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return text;
}

// The version number of the text from `from` on, as VersionNumber reads it, without copying the
// rest of the log for every line.
int VersionNumberFrom(QStringView text, qsizetype from) {
    return LeadingInt(text.mid(from), QLatin1Char('.'));
}
}  // namespace

QString UpdateHostSetting() { return TessparIniValue(QStringLiteral("UpdateHost")).trimmed(); }

QString ContactPageSetting() { return TessparIniValue(QStringLiteral("ContactPage")).trimmed(); }

QString DownloadAddress(const QString& host) {
    return QStringLiteral("http://") + host + QStringLiteral("/kelvox.zip");
}

int VersionNumber(const QString& versionText) { return VersionNumberFrom(versionText, 0); }

int NewestVersion(const QString& logText, QString& entryText) {
    int newest = 0;
    qsizetype newestAt = -1;
    // Each candidate starts at a newline and is read from there, so the text before the first
    // newline is never tried.
    for (qsizetype at = logText.indexOf(QLatin1Char('\n')); at >= 0;
         at = logText.indexOf(QLatin1Char('\n'), at + 1)) {
        const int number = VersionNumberFrom(logText, at);
        // Any line above kLowestVersion replaces the previous pick, so the last such line counts;
        // for example, 2019 followed by 2018 gives 2018.
        if (number > kLowestVersion) {
            newest = number;
            newestAt = at;
        }
    }
    // The entry text runs from that newline to the end of the log; with no match it is empty and 0
    // is returned.
    entryText = newestAt >= 0 ? logText.mid(newestAt) : QString();
    return newest;
}

int FetchChangeLog(const QString& host, QString& logText, const VersionCheckTimeouts& timeouts) {
    logText.clear();
    if (!IsPlainHost(host)) return 0;
    InitCurlOnce();

    const CurlHandle handle(curl_easy_init());
    if (!handle) return 0;
    CURL* curl = handle.get();
    // Only the file name is percent-encoded; the host goes in as Latin-1 after IsPlainHost has
    // limited it to ASCII.
    const QByteArray url = "http://" + host.toLatin1() + "/" +
                           QUrl::toPercentEncoding(kChangeLogName);
    const QByteArray referer = "Referer: http://" + host.toLatin1();
    CurlList headers(curl_slist_append(nullptr, "Content-Type: text/plain;charset=UNICODE"));
    headers.reset(curl_slist_append(headers.release(), referer.constData()));
    Download download;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // This keeps libcurl from using signals for its timeouts, which it needs when used from
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.totalMs));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Both the first request and each of up to five redirects are limited to HTTP and HTTPS.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A transport error, any final status but 200, or a body cut at the cap gives 0 and leaves
    // logText empty.
    if (code != CURLE_OK || status != 200 || download.tooLong) return 0;

    logText = FromUtf16Le(download.body);
    // Every byte-order mark is removed, not only a leading one, before the text is trimmed.
    logText.remove(QChar(0xFEFF));
    logText = logText.trimmed();
    return 1;
}

VersionCheck CheckLatestVersion(const QString& host, const QString& ownVersion,
                                const VersionCheckTimeouts& timeouts) {
    VersionCheck check;
    check.downloadAddress = DownloadAddress(host);
    QString logText;
    if (!FetchChangeLog(host, logText, timeouts)) return check;
    const int newest = NewestVersion(logText, check.entryText);
    // Equal numbers count as up to date; a failed fetch returns earlier, with downloadAddress
    // already set.
    check.result = newest > VersionNumber(ownVersion) ? VersionCheckResult::NewVersion
                                                       : VersionCheckResult::UpToDate;
    return check;
}

void ReportVersionCheck(const VersionCheck& check,
                        const std::function<bool(const QString&, const QString&)>& askDownload,
                        const std::function<void(const QString&)>& openUrl) {
    switch (check.result) {
    case VersionCheckResult::Failed:
        ShowMessage(kFailedText, kFailedCaption);
        break;
    case VersionCheckResult::NewVersion:
        if (askDownload(check.entryText, kNewVersionCaption)) openUrl(check.downloadAddress);
        break;
    case VersionCheckResult::UpToDate:
        ShowMessage(kUpToDateText, check.downloadAddress);
        break;
    }
}
