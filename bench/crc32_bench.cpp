// The program side of bench/crc32_bench.sh: prints the CRC-32 of each file named on the command
// line as FileCrc32 computes it, the seconds it took and the largest resident size the process
// reached (the mapped views are released as the walk goes on, so it stays near one view).
#include "pipeline/file_crc32.h"

#include <QString>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const uint32_t crc = FileCrc32(QString::fromLocal8Bit(argv[i]));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%08X %.3f s, max resident %ld MiB, %s\n", crc, took.count(), usage.ru_maxrss / 1024,
                    argv[i]);
    }
    return 0;
}
