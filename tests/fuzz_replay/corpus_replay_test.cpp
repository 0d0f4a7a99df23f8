#include "fuzz_targets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

// Every corpus file goes through its harness once more under the sanitizers of this build, so an
// input that once crashed a parser (kept in the corpus) keeps proving the fix. No new fuzzing.

namespace {
using Harness = int (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    Harness harness;
};

// Test listings name the target instead of dumping its bytes.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

const Target kTargets[] = {
    {"sfv_reader", FuzzSfvReader},           {"post_settings", FuzzPostSettings},
    {"language_file", FuzzLanguageFile},     {"version_log", FuzzVersionLog},
    {"answer_parsers", FuzzAnswerParsers},   {"charset_probe", FuzzCharsetProbe},
    {"torrent_load", FuzzTorrentLoad},       {"command_line", FuzzCommandLine},
    {"global_settings", FuzzGlobalSettings}, {"watcher_names", FuzzWatcherNames},
};

const QString kCorpus = QStringLiteral(TESSPAR_SOURCE_DIR "/fuzz/corpus");

class CorpusReplay : public ::testing::TestWithParam<Target> {
protected:
    static void SetUpTestSuite() { PrepareFuzzEnvironment(); }
};

TEST_P(CorpusReplay, EveryFileRunsCleanly) {
    const Target& target = GetParam();
    const QDir folder(kCorpus + QLatin1Char('/') + QLatin1String(target.name));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no seeds in " << folder.path().toStdString();
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        // A broken rule aborts the program; the name tells which file did it.
        SetFuzzInputName(file.fileName());
        EXPECT_EQ(target.harness(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<size_t>(bytes.size())),
                  0)
            << name.toStdString();
    }
    SetFuzzInputName(QString());
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

// A corpus folder without a harness here would never be replayed.
TEST(CorpusReplayTable, NamesEveryCorpusFolder) {
    QStringList names;
    for (const Target& target : kTargets) names.append(QLatin1String(target.name));
    const QStringList folders =
        QDir(kCorpus).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.sort();
    EXPECT_EQ(folders, names);
}
}  // namespace
