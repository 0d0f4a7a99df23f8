#include "pipeline/upload_completion.h"

#include "pipeline/volume_set.h"
#include "pipeline_sandbox.h"

namespace {
using Clock = UploadCompletion::Clock;
using std::chrono::seconds;

class UploadCompletionTest : public PipelineSandbox {
protected:
    // A probe that finds no writer but cannot be sure: the file is another user's.
    static CompletionRules Uncertain(const WriteCloseLog* closes) {
        CompletionRules rules;
        rules.quiet = seconds(60);
        rules.closes = closes;
        rules.probe = [](const QString&, int& error, bool& certain) {
            error = 0;
            certain = false;
            return 3;
        };
        return rules;
    }
};

// Another user's upload: no lease, and its writer cannot be seen in /proc. It counts as finished
// only once its writer's close was seen and then it stayed unchanged for the quiet period.
TEST_F(UploadCompletionTest, AnotherUsersUploadNeedsItsCloseAndAQuietPeriod) {
    const QString item = box.Write(QStringLiteral("w/film.mkv"), "part");
    WriteCloseLog closes;
    const Clock::time_point start = Clock::now();
    UploadCompletion completion(item, QString(), Uncertain(&closes), start);
    EXPECT_EQ(completion.Check(start + seconds(5)), Readiness::NotYet);    // no close seen
    closes.Record(item);
    EXPECT_EQ(completion.Check(start + seconds(10)), Readiness::NotYet);   // not quiet long enough
    box.Write(QStringLiteral("w/film.mkv"), "part and more");              // it changed again
    EXPECT_EQ(completion.Check(start + seconds(20)), Readiness::NotYet);
    EXPECT_EQ(completion.Check(start + seconds(79)), Readiness::NotYet);
    EXPECT_EQ(completion.Check(start + seconds(80)), Readiness::Complete);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("WhetherCouldMakeSeed:no close seen:") + item));
}

// After a restart the close of a resumed item's writer was in the earlier run: the quiet period
// alone decides.
TEST_F(UploadCompletionTest, AResumedItemNeedsOnlyTheQuietPeriod) {
    const QString item = box.Write(QStringLiteral("w/film.mkv"), "whole");
    CompletionRules rules = Uncertain(nullptr);
    rules.closeRequired = false;
    const Clock::time_point start = Clock::now();
    UploadCompletion completion(item, QString(), rules, start);
    EXPECT_EQ(completion.Check(start + seconds(59)), Readiness::NotYet);
    EXPECT_EQ(completion.Check(start + seconds(60)), Readiness::Complete);
}

// A volume set without .sfv waits until its volumes follow each other without a gap and have not
// changed for the quiet period; the writer check of the first volume alone is not enough.
TEST_F(UploadCompletionTest, AVolumeSetWithoutSfvWaitsForNoGapAndQuiet) {
    const QString first = box.Write(QStringLiteral("w/Film.part1.rar"), "1");
    box.Write(QStringLiteral("w/Film.part3.rar"), "3");  // part2 still missing
    CompletionRules rules;
    rules.quiet = seconds(30);
    const Clock::time_point start = Clock::now();
    UploadCompletion completion(first, QString(), rules, start);
    EXPECT_EQ(completion.Check(start + seconds(100)), Readiness::NotYet);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("WhetherCouldMakeSeed:volume missing:") + first));
    box.Write(QStringLiteral("w/Film.part2.rar"), "2");
    EXPECT_EQ(completion.Check(start + seconds(101)), Readiness::NotYet);
    EXPECT_EQ(completion.Check(start + seconds(131)), Readiness::Complete);
}

TEST_F(UploadCompletionTest, AnItemThatIsGoneIsMissing) {
    UploadCompletion completion(box.File(QStringLiteral("w/gone.mkv")), QString(), CompletionRules());
    EXPECT_EQ(completion.Check(), Readiness::Missing);
}

// Every volume of a set names the same set; only the first starts its work.
TEST(VolumeSetTest, VolumesOfOneSetShareTheirKey) {
    const struct {
        const char* name;
        bool inSet;
        bool first;
        const char* key;
    } rows[] = {
        {"/u/Film.part1.rar", true, true, "/u/Film.part1.rar"},
        {"/u/Film.part01.rar", true, true, "/u/Film.part1.rar"},
        {"/u/Film.part001.rar", true, true, "/u/Film.part1.rar"},
        {"/u/Film.part2.rar", true, false, "/u/Film.part1.rar"},
        {"/u/Film.part10.rar", true, false, "/u/Film.part1.rar"},
        {"/u/Film.PART12.RAR", true, false, "/u/Film.PART1.RAR"},
        {"/u/Film.rar", true, true, "/u/Film.rar"},
        {"/u/Film.r00", true, false, "/u/Film.rar"},
        {"/u/Film.R07", true, false, "/u/Film.RAR"},
        {"/u/Film.s00", true, false, "/u/Film.rar"},
        {"/u/Film.001", true, true, "/u/Film.001"},
        {"/u/Film.002", true, false, "/u/Film.001"},
        {"/u/Film.mkv", false, true, "/u/Film.mkv"},
        {"/u/Film.part1.mkv", false, true, "/u/Film.part1.mkv"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const VolumeName volume = DescribeVolume(QString::fromUtf8(row.name));
        EXPECT_EQ(volume.inSet, row.inSet);
        EXPECT_EQ(volume.first, row.first);
        EXPECT_EQ(volume.setKey, QString::fromUtf8(row.key));
    }
}
}  // namespace
