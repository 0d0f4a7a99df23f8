// The libFuzzer entry of one harness; TESSPAR_FUZZ_ENTRY names it (fuzz/CMakeLists.txt).

#include "fuzz_targets.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run, reachable, so the leak checker does not count it.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    PrepareFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return TESSPAR_FUZZ_ENTRY(data, size);
}
