#include "pipeline/post_settings_loader.h"

#include "common/sandbox.h"
#include "common/text_bytes.h"
#include "support/log_writer.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// Joins the lines with CRLF and ends the last one with CRLF too, so an empty trailing entry still
// yields a blank line; for example {"a", ""} gives "a\r\n\r\n".
QString Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

class PostSettingsTest : public ::testing::Test {
protected:
    // Shorthand for a release whose item name is "Film". Here intro is a local copy, so the caller
    // never sees it change.
    PostSettings Load(const QString& release, QString intro = QStringLiteral("简介：Film")) {
        return Load(release, intro, QStringLiteral("Film"));
    }
    // The release path is relative to the sandbox; intro is read and may be rewritten.
    PostSettings Load(const QString& release, QString& intro, const QString& name) {
        return LoadPostSettings(latest, config, intro, name, box.File(release));
    }

    Sandbox box;
    // Starts empty: no feature table and no promo folder, until a test sets them.
    RunConfig config;
    // Shared by every load in one test; it holds the record left by the previous load.
    LatestPostSettings latest;
};

TEST_F(PostSettingsTest, ReadsTheReleaseCopyInEitherEncodingAndDeletesIt) {
    const QString text = Lines({QStringLiteral("中文名(注释)"), QStringLiteral("englishname"), QString(),
                                QStringLiteral("http://poster"), QString(), QString(), QString(),
                                QStringLiteral("strip8(x)"), QStringLiteral("401")});
    // Both encodings must give the same record. Latest is cleared first so that the second pass
    // does not inherit from the first.
    for (const QByteArray& bytes : {Utf16LeWithMark(text), Gbk(text)}) {
        latest.Update([](PostSettings& fields) { fields = PostSettings{}; });
        const QString ini = box.Write(QStringLiteral("rel/Film/postsetting.ini"), bytes);
        QString intro = QStringLiteral("简介：Film");
        const PostSettings fields = Load(QStringLiteral("rel/Film"), intro, QStringLiteral("Film"));
        EXPECT_EQ(fields.name, QStringLiteral("中文名"));
        EXPECT_EQ(fields.enname, QString());
        EXPECT_EQ(fields.descr, QStringLiteral("简介：Film"));
        EXPECT_EQ(fields.poster, QStringLiteral("http://poster"));
        EXPECT_EQ(fields.strip, QStringLiteral("strip8"));
        EXPECT_EQ(fields.type, QStringLiteral("401"));
        // The file has only nine lines, so these fields take their start values.
        EXPECT_EQ(fields.scene, QStringLiteral("no"));
        EXPECT_EQ(fields.countstats, QStringLiteral("yes"));
        EXPECT_EQ(fields.timelimits, QStringLiteral("0"));
        EXPECT_EQ(fields.dlpercentor, QStringLiteral("1.00"));
        EXPECT_EQ(fields.multiplicator, QStringLiteral("1.00"));
        // The nfo path is built from the release folder and the item name, even though no such
        // file exists.
        EXPECT_EQ(fields.nfo, box.File(QStringLiteral("rel/Film/Film.nfo")));
        EXPECT_EQ(intro, QStringLiteral("简介：Film"));
        // The release copy of the ini is deleted once it has been read.
        EXPECT_FALSE(QFileInfo::exists(ini));
        // The loaded record becomes the new latest.
        EXPECT_EQ(latest.Get(), fields);
    }
}

TEST_F(PostSettingsTest, FallsBackToTheParentCopyAndTheFeatureTableLeavingThemInPlace) {
    const QString parentIni = box.Write(QStringLiteral("rel/postsetting.ini"), Utf16LeWithMark(Lines({QStringLiteral("父目录")})));
    // rel/Film has no ini of its own, so the one in rel is used.
    EXPECT_EQ(Load(QStringLiteral("rel/Film")).name, QStringLiteral("父目录"));
    // Unlike a release copy, the parent copy is left in place.
    EXPECT_TRUE(QFileInfo::exists(parentIni));

    const QString prepared = box.Write(QStringLiteral("prepared/p.ini"), Utf16LeWithMark(Lines({QStringLiteral("预设")})));
    // Both features of the key must appear in the lowered item name "film.720p.x264", and their
    // order does not matter.
    config.featureIni[QStringLiteral("720p|x264")] = prepared;
    QString intro;
    EXPECT_EQ(Load(QStringLiteral("other/Film.720p.X264"), intro, QStringLiteral("Film.720p.X264")).name,
              QStringLiteral("预设"));
    // The prepared file named by the table is not deleted either.
    EXPECT_TRUE(QFileInfo::exists(prepared));
}

TEST_F(PostSettingsTest, MatchFeatureIniLowersOnlyTheNameAndTakesTheFirstMatch) {
    config.featureIni[QStringLiteral("x264|720p")] = QStringLiteral("/a.ini");
    config.featureIni[QStringLiteral("X264")] = QStringLiteral("/capital.ini");
    config.featureIni[QStringLiteral("1080p")] = QStringLiteral("/b.ini");
    // "|" splits into two empty features, which any name contains, so this entry matches every
    // item.
    config.featureIni[QStringLiteral("|")] = QStringLiteral("/any.ini");
    const struct {
        const char* name;
        const char* ini;
    } rows[] = {
        {"Film.720p.X264", "/a.ini"},
        {"FILM.1080P", "/b.ini"},
        {"Film.X264", "/any.ini"},  // "X264" never matches a lowered name; the empty feature does
    };
    for (const auto& row : rows) {
        QString ini;
        // A match returns 1 and sets ini to the entry's file.
        EXPECT_EQ(MatchFeatureIni(config, QString::fromLatin1(row.name), ini), 1) << row.name;
        EXPECT_EQ(ini, QString::fromLatin1(row.ini)) << row.name;
    }
    // Without the catch-all entry, no key fits "film.x264".
    config.featureIni.RemoveKey(QStringLiteral("|"));
    QString ini;
    // No match returns 0.
    EXPECT_EQ(MatchFeatureIni(config, QStringLiteral("Film.X264"), ini), 0);
}

TEST_F(PostSettingsTest, ReadsTwentyThreeLinesAndNoMore) {
    QStringList lines;
    for (int i = 1; i <= 30; ++i) lines.append(i <= 23 ? QStringLiteral("v%1").arg(i) : QStringLiteral("late"));
    box.Write(QStringLiteral("rel/Film/postsetting.ini"), Utf16LeWithMark(Lines(lines)));
    PostSettings fields = Load(QStringLiteral("rel/Film"));
    // FieldOfLine maps each of the 23 lines to its own field, and every field must hold its own
    // vN.
    for (int line = 1; line <= 23; ++line)
        EXPECT_EQ(*fields.FieldOfLine(line), QStringLiteral("v%1").arg(line)) << "line " << line;
    // FormKeyOfLine is static and needs no loaded record.
    EXPECT_EQ(PostSettings::FormKeyOfLine(15), QStringLiteral("movie[]"));
    EXPECT_EQ(fields.nfo, box.File(QStringLiteral("rel/Film/Film.nfo")));
}

TEST_F(PostSettingsTest, KeptFieldsCarryOverAndResetFieldsStartAgain) {
    box.Write(QStringLiteral("rel/A/postsetting.ini"),
              Utf16LeWithMark(Lines({QStringLiteral("甲"), QStringLiteral("A"), QString(), QStringLiteral("poster"),
                           QString(), QString(), QString(), QStringLiteral("strip"), QStringLiteral("9"),
                           QStringLiteral("medium"), QString(), QString(), QString(), QString(), QString(),
                           QString(), QString(), QString(), QStringLiteral("yes")})));
    // The first load fills latest from A.
    Load(QStringLiteral("rel/A"));
    box.Write(QStringLiteral("rel/B/postsetting.ini"), Utf16LeWithMark(Lines({QString(), QStringLiteral("B")})));
    const PostSettings second = Load(QStringLiteral("rel/B"));
    EXPECT_EQ(second.name, QStringLiteral("甲"));  // empty line 1 keeps the previous name
    EXPECT_EQ(second.enname, QStringLiteral("B"));
    // strip and typemedium are kept from A even though B leaves them out.
    EXPECT_EQ(second.strip, QStringLiteral("strip"));
    EXPECT_EQ(second.typemedium, QStringLiteral("medium"));
    EXPECT_EQ(second.poster, QString());
    EXPECT_EQ(second.type, QStringLiteral("1"));
    EXPECT_EQ(second.scene, QStringLiteral("no"));
}

TEST_F(PostSettingsTest, LineThreeIntroductionFileBecomesDescriptionAndIntro) {
    const QString twoLines = box.Write(QStringLiteral("rel/intro/two.txt"), Utf16LeWithMark(QStringLiteral("第一行\r\nsecond")));
    const QString gbkFile = box.Write(QStringLiteral("rel/intro/gbk.txt"), Gbk(QStringLiteral("简介文本\n")));
    const QString emptyFile = box.Write(QStringLiteral("rel/intro/empty.txt"), QByteArray());
    const QString missing = box.File(QStringLiteral("rel/intro/missing.txt"));
    const QString folder = box.File(QStringLiteral("rel/intro"));
    // A readable file replaces both descr and intro with its text. Line ends become CRLF and a
    // final CRLF is added, so "second" gains one and a bare LF turns into CRLF. An empty file, a
    // missing path or a folder yields no text: the line itself becomes the description and intro
    // is left alone.
    const struct {
        QString line, descr;
        bool introChanged;
    } rows[] = {
        {twoLines, QStringLiteral("第一行\r\nsecond\r\n"), true},
        {gbkFile, QStringLiteral("简介文本\r\n"), true},
        {emptyFile, emptyFile, false},
        {missing, missing, false},
        {folder, folder, false},
    };
    for (const auto& row : rows) {
        // Each row rewrites the same ini, which the previous load deleted.
        box.Write(QStringLiteral("rel/Film/postsetting.ini"),
                  Utf16LeWithMark(Lines({QStringLiteral("n"), QStringLiteral("e"), row.line})));
        QString intro = QStringLiteral("简介：Film");
        const PostSettings fields = Load(QStringLiteral("rel/Film"), intro, QStringLiteral("Film"));
        EXPECT_EQ(fields.descr, row.descr) << row.line.toStdString();
        EXPECT_EQ(intro, row.introChanged ? row.descr : QStringLiteral("简介：Film")) << row.line.toStdString();
    }
}

TEST_F(PostSettingsTest, NoSourceLeavesStartAndKeptValues) {
    // name is a kept field and poster a reset one.
    latest.Update([](PostSettings& shared) {
        shared.name = QStringLiteral("kept");
        shared.poster = QStringLiteral("reset");
    });
    // There is no ini anywhere and the feature table is empty, so only kept fields survive and
    // descr falls back to the intro.
    const PostSettings fields = Load(QStringLiteral("nowhere/Film"));
    EXPECT_EQ(fields.name, QStringLiteral("kept"));
    EXPECT_EQ(fields.poster, QString());
    EXPECT_EQ(fields.descr, QStringLiteral("简介：Film"));
}

// A postsetting.ini next to a release may come with the upload: the file its line 3 names is read
// only from the operator's release folders, never from the program's own files, while a prepared
// file of the feature table may name an introduction anywhere.
TEST_F(PostSettingsTest, UploadedSettingsCannotPublishFilesOutsideTheReleaseFolders) {
    // With needlog.ini present, OpenLogFiles opens magnet.log, where refusals can then be seen.
    box.Write(QStringLiteral("needlog.ini"), QByteArray());
    ASSERT_EQ(OpenLogFiles(), 1);
    // A program settings file in the sandbox root, outside any release folder.
    const QString programFile = box.Write(QStringLiteral("tesspar.ini"), "[x]\nsecret=1\n");
    const QString elsewhere = box.Write(QStringLiteral("private/notes.txt"), Gbk(QStringLiteral("私人\n")));
    const QString promo = box.Write(QStringLiteral("promo/intro.txt"), Gbk(QStringLiteral("宣传简介\n")));
    // Files under promoDir are accepted as introduction sources.
    config.promoDir = box.File(QStringLiteral("promo"));
    const struct {
        QString line, descr;
    } rows[] = {
        {programFile, programFile},
        {elsewhere, elsewhere},
        {promo, QStringLiteral("宣传简介\r\n")},
    };
    // A refused path is not read; it stays as plain text in descr.
    for (const auto& row : rows) {
        box.Write(QStringLiteral("rel/Film/postsetting.ini"),
                  Utf16LeWithMark(Lines({QStringLiteral("n"), QStringLiteral("e"), row.line})));
        QString intro = QStringLiteral("简介：Film");
        EXPECT_EQ(Load(QStringLiteral("rel/Film"), intro, QStringLiteral("Film")).descr, row.descr)
            << row.line.toStdString();
    }
    const QStringList log = Utf16Lines(box.File(QStringLiteral("magnet.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("LoadPostSettings:refused:") + elsewhere));
    // Reading from promoDir logs no refusal.
    EXPECT_FALSE(log.contains(QStringLiteral("LoadPostSettings:refused:") + promo));

    const QString prepared = box.Write(QStringLiteral("prepared/p.ini"),
                                       Utf16LeWithMark(Lines({QStringLiteral("n"), QStringLiteral("e"), elsewhere})));
    // An entry reached through the feature table key "film" may name a file anywhere, so the
    // private notes are read.
    config.featureIni[QStringLiteral("film")] = prepared;
    QString intro;
    EXPECT_EQ(Load(QStringLiteral("other/Film"), intro, QStringLiteral("Film")).descr, QStringLiteral("私人\r\n"));
    CloseLogFiles();
}

}  // namespace
