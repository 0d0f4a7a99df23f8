/*
 * Gives every fuzz harness one scratch folder for the whole process and points the program folder
 * and password key file into it. The setup runs once, on whichever call comes first, even when
 * threads race. WriteFuzzFile stores input bytes under the folder. A broken rule prints its place,
 * the rule and the current input's name, then aborts.
 */
#include "fuzz_targets.h"

#include "data/password_protection.h"
#include "support/code_page.h"
#include "support/program_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// Lives for the process: harnesses run until the fuzzer exits, and the folder goes with it.
QTemporaryDir* scratch = nullptr;
// An empty name means no input line is printed when a rule breaks.
QString inputName;
}  // namespace

void PrepareFuzzEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tesspar-fuzz-XXXXXX"));
        FUZZ_CHECK(scratch->isValid());
        // Nothing a harness does may reach the operator's own program folder or password key.
        SetProgramFolder(scratch->path());
        SetPasswordKeyFile(scratch->filePath(QStringLiteral("key")));
        SetCodePage(QStringLiteral("GBK"));
    });
}

QString FuzzScratchFolder() {
    PrepareFuzzEnvironment();
    return scratch->path();
}

// relativePath may contain subfolders, which are created first. A file written earlier at the same
// path is truncated.
QString WriteFuzzFile(const QString& relativePath, const uint8_t* data, size_t size) {
    const QString path = FuzzScratchFolder() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size));
    return path;
}

void SetFuzzInputName(const QString& name) { inputName = name; }

// stderr is flushed explicitly because abort does not flush stdio buffers.
void FuzzRuleBroken(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
    if (!inputName.isEmpty()) std::fprintf(stderr, "input: %s\n", qPrintable(inputName));
    std::fflush(stderr);
    std::abort();
}
