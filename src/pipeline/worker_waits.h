#pragma once

#include <chrono>

// The waits of a processing worker. The defaults are the program's; tests shorten them.
struct WorkerWaits {
    // Once, before the .sfv companion is looked up (lets an FTP client finish writing it).
    std::chrono::milliseconds sfvLookup{3000};
    // Between two readiness attempts.
    std::chrono::milliseconds readinessPause{60000};
    // How long an upload must stay unchanged where nothing better tells that it is complete.
    std::chrono::milliseconds quietPeriod{60000};
};
