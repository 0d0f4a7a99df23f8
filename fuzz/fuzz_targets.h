#pragma once

// The fuzzing harnesses: one per parser of outside input. Each takes one input, drives the real
// parser with it and checks the rules the parser's callers rely on; a broken rule aborts, so the
// fuzzer keeps the input as a crash. The same functions run under libFuzzer
// (fuzz/libfuzzer_entry.cpp) and in the corpus replay test of the normal build.

#include <QString>

#include <cstddef>
#include <cstdint>

int FuzzSfvReader(const uint8_t* data, size_t size);
int FuzzPostSettings(const uint8_t* data, size_t size);
int FuzzLanguageFile(const uint8_t* data, size_t size);
int FuzzVersionLog(const uint8_t* data, size_t size);
int FuzzAnswerParsers(const uint8_t* data, size_t size);
int FuzzCharsetProbe(const uint8_t* data, size_t size);
int FuzzTorrentLoad(const uint8_t* data, size_t size);
int FuzzCommandLine(const uint8_t* data, size_t size);
int FuzzGlobalSettings(const uint8_t* data, size_t size);
int FuzzWatcherNames(const uint8_t* data, size_t size);

// Makes the scratch folder (also the program folder and the password key's folder) and the
// settings every harness starts from. Runs once; needs the Qt application object to exist (a
// QApplication: the language-file harness builds a dialog).
void PrepareFuzzEnvironment();
QString FuzzScratchFolder();
// Writes `size` bytes to `relativePath` below the scratch folder (folders made); the full path.
QString WriteFuzzFile(const QString& relativePath, const uint8_t* data, size_t size);

// Names the input being run, so that a broken rule says which corpus file broke it.
void SetFuzzInputName(const QString& name);
[[noreturn]] void FuzzRuleBroken(const char* rule, const char* file, int line);

#define FUZZ_CHECK(rule)                                        \
    do {                                                        \
        if (!(rule)) FuzzRuleBroken(#rule, __FILE__, __LINE__); \
    } while (false)
