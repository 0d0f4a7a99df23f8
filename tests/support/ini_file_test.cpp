/*
 * Tests IniFile, the reader and writer of tesspar.ini. Load parses a file, and a missing file
 * gives an empty one. Value and Values look a key up by section and key, ignoring case, with
 * top-level keys counted as section General. Value also takes a fallback or a single "Section/Key"
 * text. SetValue records a change that Value sees at once. Save writes the file back byte for byte
 * except the lines it must change or add, keeping BOM, comments, padding and the file's line-break
 * style.
 */
#include "support/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {
// Each test gets a fresh temporary folder that holds one tesspar.ini.
class IniFileTest : public ::testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("tesspar.ini")); }

    // An ASSERT inside this void helper ends only the helper, so a failed write shows up later as
    // a wrong read.
    void Write(const QByteArray& bytes) const {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened reads as a marker, so it never equals an expected content, not
    // even an empty one.
    QByteArray Read() const {
        QFile file(Path());
        if (!file.open(QIODevice::ReadOnly)) return "<not opened>";
        return file.readAll();
    }

    // QTemporaryDir deletes the folder and its files when the fixture is destroyed.
    QTemporaryDir dir_;
};

// An operator's file: BOM, comments of both kinds, blank lines, a line that is no setting, padding
// around '=', a duplicate key and no line break after the last line.
const QByteArray kOperatorFile(
    "\xEF\xBB\xBF"
    "; Tesspar settings\r\n"
    "CodePage = 936\r\n"
    "\r\n"
    "[SeedingClient]\r\n"
    "# the client that seeds each release\r\n"
    "Program=C:\\Program Files\\uTorrent\\uTorrent.exe\r\n"
    "Arguments = /directory \"%1\" \"%2\"   \r\n"
    "not a setting\r\n"
    "\r\n"
    "[Publish]\r\n"
    "Trackers=a,b\r\n"
    "Trackers=c,d\r\n"
    "\t; indented comment\r\n"
    "Note=keep ; this # too");
}  // namespace

TEST_F(IniFileTest, ReadsEachValueAsWritten) {
    struct Case {
        const char* name;
        const char* file;
        QString section;
        QString key;
        std::optional<QString> expected;
    };
    // In the repeated-section case, [a] matches [A] regardless of case. Its K=2 therefore comes
    // later in the same section and wins over K=1.
    const Case cases[] = {
        {"default arguments keep their quotes",
         "[SeedingClient]\nArguments=/directory \"%1\" \"%2\"\n", "SeedingClient", "Arguments",
         "/directory \"%1\" \"%2\""},
        {"a wholly quoted value keeps its quotes", "Title=\"quoted, text\"\n", "", "Title",
         "\"quoted, text\""},
        {"a comma is no list", "[Publish]\nTrackers=a,b\n", "Publish", "Trackers", "a,b"},
        {"spaces around commas stay", "Trackers=a, b ,c\n", "", "Trackers", "a, b ,c"},
        {"';' and '#' inside a value", "Note=a;b # c ;\n", "", "Note", "a;b # c ;"},
        {"'=' inside a value", "Url=http://x/?a=1&b==2\n", "", "Url", "http://x/?a=1&b==2"},
        {"backslashes are no escapes",
         "[SeedingClient]\nProgram=C:\\Program Files\\uTorrent\\uTorrent.exe\n", "SeedingClient",
         "Program", "C:\\Program Files\\uTorrent\\uTorrent.exe"},
        {"a trailing backslash", "Folder=D:\\seed\\\nNext=x\n", "", "Folder", "D:\\seed\\"},
        {"only spaces and tabs are trimmed", "  Key \t=\t  two  inner  spaces \t \n", "", "Key",
         "two  inner  spaces"},
        {"an empty value is present", "Key=\n", "", "Key", ""},
        {"a BOM does not stick to the first key",
         "\xEF\xBB\xBF"
         "CodePage=936\n",
         "", "CodePage", "936"},
        {"CRLF leaves no CR in the value", "[A]\r\nKey=v\r\nNext=w\r\n", "A", "Key", "v"},
        {"a lone CR ends a line", "[A]\rKey=v\rNext=w\r", "A", "Next", "w"},
        {"no line break after the last line", "[A]\nKey=v", "A", "Key", "v"},
        {"UTF-8 is decoded", "Title=种子 Über\n", "", "Title", "种子 Über"},
        {"the last duplicate wins", "K=1\nK=2\n", "", "K", "2"},
        {"a section given twice is one section", "[A]\nK=1\n[B]\nK=x\n[a]\nK=2\n", "A", "K", "2"},
        {"comment lines are no keys", "; K=1\n# K=2\n \t;K=3\n", "", "K", std::nullopt},
        {"a later comment does not hide a key", "K=1\n;K=2\n#K=3\n", "", "K", "1"},
        {"a line that is no setting is ignored", "just text\nK=v\n", "", "K", "v"},
        {"an unclosed header is ignored", "[A]\n[B\nK=v\n", "A", "K", "v"},
        {"a header is trimmed and may carry a note", "  [ Seeding Client ] ; note\nK=v\n",
         "Seeding Client", "K", "v"},
        {"section and key ignore case", "[SeedingClient]\nProgram=x\n", "seedingCLIENT", "PROGRAM",
         "x"},
        {"a top-level key is in General", "K=top\n[General]\nG=g\n", "General", "K", "top"},
        {"a [General] key is top-level", "K=top\n[General]\nG=g\n", "", "G", "g"},
        {"a top-level key is not in a named section", "K=top\n[A]\n", "A", "K", std::nullopt},
        {"a section key is not top-level", "[A]\nK=1\n", "", "K", std::nullopt},
        {"a missing section", "[A]\nK=1\n", "B", "K", std::nullopt},
        {"a missing key", "[A]\nK=1\n", "A", "L", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same file, because WriteOnly truncates it, and then loads it
        // afresh.
        Write(c.file);
        EXPECT_EQ(IniFile::Load(Path()).Value(c.section, c.key), c.expected);
    }
}

TEST_F(IniFileTest, FallbackAndSectionSlashKeyForms) {
    Write("CodePage=936\nEmpty=\n[SeedingClient]\nProgram=/usr/bin/seeder\n");
    const IniFile ini = IniFile::Load(Path());

    // The fallback is returned only when the section or key is absent.
    EXPECT_EQ(ini.Value("SeedingClient", "Program", "fallback"), "/usr/bin/seeder");
    EXPECT_EQ(ini.Value("SeedingClient", "Missing", "fallback"), "fallback");
    EXPECT_EQ(ini.Value("Missing", "Program", "fallback"), "fallback");
    // A present but empty value is returned as an empty string, not as the fallback.
    EXPECT_EQ(ini.Value("", "Empty", "fallback"), "");

    struct Case {
        QString key;
        std::optional<QString> expected;
    };
    // The single-text form splits at '/'. No slash, a leading slash or "General/" all mean the top
    // level. A top-level key is not found under a named section, and a section key is not found at
    // the top level.
    const Case cases[] = {
        {"SeedingClient/Program", "/usr/bin/seeder"},
        {"seedingclient/PROGRAM", "/usr/bin/seeder"},
        {"CodePage", "936"},
        {"General/CodePage", "936"},
        {"/CodePage", "936"},
        {"SeedingClient/CodePage", std::nullopt},
        {"Program", std::nullopt},
        {"Missing/Program", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(ini.Value(c.key), c.expected);
    }
}

TEST_F(IniFileTest, ValuesGivesEveryLineOfARepeatedKeyInFileOrder) {
    // The section comes twice; keys of the same name in other sections and commented-out lines
    // are not its values.
    Write("Webhook=http://general/\n"
          "[Notify]\r\n"
          "Webhook = http://a/x?k=1,2\r\n"
          "; Webhook=http://commented/\n"
          "webhook=http://b/\n"
          "Ntfy=http://n/\n"
          "[Other]\n"
          "Webhook=http://other/\n"
          "[notify]\n"
          "WEBHOOK=\n"
          "Webhook=http://c/");
    const IniFile ini = IniFile::Load(Path());
    // Values collects the key from both appearances of the section, [Notify] and [notify], in file
    // order. The empty value is kept, while the commented line and the keys in [Other] and at the
    // top level are left out.
    EXPECT_EQ(ini.Values("Notify", "Webhook"),
              QStringList({"http://a/x?k=1,2", "http://b/", "", "http://c/"}));
    EXPECT_EQ(ini.Value("Notify", "Webhook"), "http://c/");  // the last one, as before
    EXPECT_EQ(ini.Values("Notify", "Ntfy"), QStringList({"http://n/"}));
    // At the top level only the line before the first header counts.
    EXPECT_EQ(ini.Values("", "Webhook"), QStringList({"http://general/"}));
    EXPECT_TRUE(ini.Values("Notify", "Missing").isEmpty());
    EXPECT_TRUE(ini.Values("Missing", "Webhook").isEmpty());
}

TEST_F(IniFileTest, MissingFileIsEmptyAndSaveCreatesIt) {
    IniFile ini = IniFile::Load(Path());
    EXPECT_EQ(ini.Value("", "CodePage"), std::nullopt);
    EXPECT_EQ(ini.Value("SeedingClient", "Program", "fallback"), "fallback");

    ini.SetValue("", "CodePage", "936");
    ini.SetValue("SeedingClient", "Arguments", "/directory \"%1\" \"%2\"");
    ASSERT_TRUE(ini.Save(Path()));
    // The new file puts top-level keys first, then a blank line before the new section, using LF
    // because there was no file whose breaks could be copied.
    EXPECT_EQ(Read(), "CodePage=936\n\n[SeedingClient]\nArguments=/directory \"%1\" \"%2\"\n");
}

// Loading and saving without any change must reproduce the BOM, CRLF, comments, padding, the
// duplicate key and the missing final break exactly.
TEST_F(IniFileTest, SaveWithoutChangesKeepsEveryByte) {
    Write(kOperatorFile);
    ASSERT_TRUE(IniFile::Load(Path()).Save(Path()));
    EXPECT_EQ(Read(), kOperatorFile);
}

TEST_F(IniFileTest, ReadsTheOperatorFile) {
    Write(kOperatorFile);
    const IniFile ini = IniFile::Load(Path());
    EXPECT_EQ(ini.Value("CodePage"), "936");
    EXPECT_EQ(ini.Value("SeedingClient/Program"), "C:\\Program Files\\uTorrent\\uTorrent.exe");
    EXPECT_EQ(ini.Value("SeedingClient/Arguments"), "/directory \"%1\" \"%2\"");
    // The later of the two Trackers lines wins.
    EXPECT_EQ(ini.Value("Publish/Trackers"), "c,d");
    // After '=' the ';' and '#' belong to the value; only whole comment lines are comments.
    EXPECT_EQ(ini.Value("Publish/Note"), "keep ; this # too");
}

TEST_F(IniFileTest, SaveChangesOnlyTheLineOfTheKey) {
    struct Case {
        const char* name;
        QByteArray before;
        QString section;
        QString key;
        QString value;
        QByteArray after;
    };
    // Each expected file is the operator file with one line replaced or inserted, so every other
    // byte must stay the same.
    QByteArray changedArguments = kOperatorFile;
    // The padding around '=' stays, while the old value's trailing blanks go with it.
    changedArguments.replace("Arguments = /directory \"%1\" \"%2\"   \r\n",
                             "Arguments = --dir \"%1\" C:\\x\\\r\n");
    QByteArray addedToSeedingClient = kOperatorFile;
    addedToSeedingClient.replace("not a setting\r\n", "Port=6881\r\nnot a setting\r\n");
    QByteArray addedToGeneral = kOperatorFile;
    addedToGeneral.replace("CodePage = 936\r\n", "CodePage = 936\r\nLanguage=zh\r\n");
    // The operator file ends without a line break. A new section therefore gets "\r\n" to end the
    // last line, then "\r\n" for a blank line, then its header and key, all in CRLF like the rest
    // of the file.
    const Case cases[] = {
        {"an operator's value changes in place", kOperatorFile, "SeedingClient", "Arguments",
         "--dir \"%1\" C:\\x\\", changedArguments},
        {"a key joins its section after the last key", kOperatorFile, "seedingclient", "Port",
         "6881", addedToSeedingClient},
        {"a general key joins the top-level keys", kOperatorFile, "General", "Language", "zh",
         addedToGeneral},
        {"a new section goes at the end", kOperatorFile, "Site", "Port", "80",
         kOperatorFile + "\r\n\r\n[Site]\r\nPort=80\r\n"},
        {"the key's spelling and padding stay", "[seedingclient]\nprogram  =  old  \n",
         "SeedingClient", "Program", "new", "[seedingclient]\nprogram  =  new\n"},
        {"an empty value is filled", "[A]\nK=\n", "A", "K", "v", "[A]\nK=v\n"},
        {"the last duplicate is the one changed", "K=1\nK=2\n", "", "K", "3", "K=1\nK=3\n"},
        {"a repeated section takes the key after its last key", "[A]\nX=1\n[B]\n[A]\nY=2\n", "A",
         "Z", "3", "[A]\nX=1\n[B]\n[A]\nY=2\nZ=3\n"},
        {"a section without keys takes it after its header", "[A]\n; note\n\n[B]\n", "A", "K", "v",
         "[A]\nK=v\n; note\n\n[B]\n"},
        {"a general key goes above the first section", "; Tesspar\n\n[A]\nX=1\n", "", "K", "v",
         "; Tesspar\nK=v\n\n[A]\nX=1\n"},
        {"a general key joins a [General] section", "[General]\nX=1\n[A]\n", "", "K", "v",
         "[General]\nX=1\nK=v\n[A]\n"},
        {"a file without headers takes a general key at its end", "X=1", "", "K", "v",
         "X=1\nK=v\n"},
        {"an empty file takes a header", "", "A", "K", "v", "[A]\nK=v\n"},
        {"a new section after a last line without a break", "[A]\nX=1", "B", "K", "v",
         "[A]\nX=1\n\n[B]\nK=v\n"},
        {"a new section after a blank line adds none", "[A]\nX=1\n\n", "B", "K", "v",
         "[A]\nX=1\n\n[B]\nK=v\n"},
        {"CRLF stays in a new key", "[A]\r\nX=1\r\n", "A", "Y", "2", "[A]\r\nX=1\r\nY=2\r\n"},
        {"lone CR stays", "K=1\rL=2\r", "", "K", "9", "K=9\rL=2\r"},
        {"a BOM stays", "\xEF\xBB\xBF[A]\nK=1\n", "A", "K", "2", "\xEF\xBB\xBF[A]\nK=2\n"},
        {"backslashes and quotes are written as given", "[SeedingClient]\n", "SeedingClient",
         "Program", "C:\\Program Files\\\"x\".exe",
         "[SeedingClient]\nProgram=C:\\Program Files\\\"x\".exe\n"},
        {"UTF-8 is written", "", "", "Title", "种子", "Title=种子\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.before);
        IniFile ini = IniFile::Load(Path());
        // Each case checks the value in memory, the saved bytes, and the value after a fresh load,
        // so writing and reading must agree.
        ini.SetValue(c.section, c.key, c.value);
        EXPECT_EQ(ini.Value(c.section, c.key), c.value);
        ASSERT_TRUE(ini.Save(Path()));
        EXPECT_EQ(Read(), c.after);
        EXPECT_EQ(IniFile::Load(Path()).Value(c.section, c.key), c.value);
    }
}

// Y is set twice, and only its last value is written. The new section B collects both of its keys
// under one header. Top goes above the first header because the file has no top-level keys, and
// every added line takes the file's CRLF.
TEST_F(IniFileTest, SeveralChangesInOneSave) {
    Write("[A]\r\nX=1\r\n");
    IniFile ini = IniFile::Load(Path());
    ini.SetValue("A", "Y", "2");
    ini.SetValue("A", "Y", "3");
    ini.SetValue("B", "K", "v");
    ini.SetValue("B", "L", "w");
    ini.SetValue("", "Top", "t");
    ASSERT_TRUE(ini.Save(Path()));
    EXPECT_EQ(Read(), "Top=t\r\n[A]\r\nX=1\r\nY=3\r\n\r\n[B]\r\nK=v\r\nL=w\r\n");
}

// Each line-break character in a value is written as a blank: "a\r\n[B]\nL=2" becomes "a  [B]
// L=2", so the value cannot start a new section or key.
TEST_F(IniFileTest, LineBreaksInAValueCannotSplitTheLine) {
    Write("[A]\nK=1\n");
    IniFile ini = IniFile::Load(Path());
    ini.SetValue("A", "K", "a\r\n[B]\nL=2");
    ASSERT_TRUE(ini.Save(Path()));
    EXPECT_EQ(Read(), "[A]\nK=a  [B] L=2\n");
    // After reloading, no section B exists; its text is only part of K's value.
    EXPECT_EQ(IniFile::Load(Path()).Value("B", "L"), std::nullopt);
}

// A default-constructed IniFile saved into a folder that does not exist must fail without leaving
// a file behind.
TEST_F(IniFileTest, SaveFailureLeavesNoFile) {
    IniFile ini;
    ini.SetValue("A", "K", "v");
    const QString path = dir_.filePath(QStringLiteral("missing/tesspar.ini"));
    EXPECT_FALSE(ini.Save(path));
    EXPECT_FALSE(QFile::exists(path));
}
