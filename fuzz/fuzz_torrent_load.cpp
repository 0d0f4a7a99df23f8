// A .torrent read back for posting: its name, total size and magnet link.

#include "fuzz_targets.h"

#include "publish/torrent_facts.h"

int FuzzTorrentLoad(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzFile(QStringLiteral("torrents/input.torrent"), data, size);
    TorrentFacts facts;
    const int result = LoadTorrentFacts(path, facts);
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 1) {
        // The link names the v1 info-hash in 32 base32 characters, whatever the name holds.
        static const QString prefix = QStringLiteral("magnet:?xt=urn:btih:");
        FUZZ_CHECK(facts.magnetLink.startsWith(prefix));
        const QString hash = facts.magnetLink.mid(prefix.size(), 32);
        FUZZ_CHECK(hash.size() == 32);
        for (const QChar c : hash)
            FUZZ_CHECK((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('2') && c <= QLatin1Char('7')));
        const QString rest = facts.magnetLink.mid(prefix.size() + 32);
        FUZZ_CHECK(rest.isEmpty() || rest.startsWith(QLatin1Char('&')));
        // Escaped: the link stays one token in a form field.
        for (const QChar c : rest) FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() < 0x7f);
        FUZZ_CHECK(facts.totalSize >= 0);
    }
    return 0;
}
