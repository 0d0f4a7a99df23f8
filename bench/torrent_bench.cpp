// Builds the .torrent of one path the way the program does and reports how long it took and how
// much memory the process needed at most. Used by torrent_bench.sh.
#include "pipeline/torrent_builder.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: torrent_bench CONTENT OUT.torrent [THREADS]\n");
        return 2;
    }
    TorrentBuildParams params;
    params.contentPath = args[1];
    params.trackers = QStringList{QStringLiteral("http://tracker.invalid/announce")};
    if (args.size() > 3) params.hashThreads = args[3].toInt();

    const auto start = std::chrono::steady_clock::now();
    const TorrentBuildResult built = BuildTorrent(params);
    QFile out(args[2]);
    const bool written = built.result == 1 && out.open(QIODevice::WriteOnly) &&
                         out.write(built.torrent) == built.torrent.size();
    out.close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!written) {
        std::fprintf(stderr, "torrent_bench: %s\n", qPrintable(built.error));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.3f bytes=%lld piece=%d maxrss_kib=%ld\n", seconds,
                static_cast<long long>(built.totalSize), built.pieceSize, usage.ru_maxrss);
    return 0;
}
