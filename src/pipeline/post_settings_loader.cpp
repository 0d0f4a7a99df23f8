#include "pipeline/post_settings_loader.h"

#include "pipeline/introduction_file_policy.h"
#include "support/log_writer.h"
#include "support/paths.h"
#include "support/text_file_reader.h"
#include "support/split_text.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Only a regular file counts: a folder, a FIFO or a device named by a line must never block or
// feed the reader.
bool IsRegularFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// The text of a folder path cut at its last separator (a trailing one ignored).
QString ParentOf(const QString& D) {
    const QString path = TrimTrailingSeparators(D);
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return QString();
    return cut == 0 ? QStringLiteral("/") : path.left(cut);
}

void SetStartValues(PostSettings& fields, const QString& INTRO, const QString& NAME,
                    const QString& D) {
    fields.descr = INTRO;
    fields.poster.clear();
    fields.imdb.clear();
    fields.imdburl.clear();
    fields.subtitle.clear();
    fields.type = QStringLiteral("1");
    fields.scene = QStringLiteral("no");
    fields.countstats = QStringLiteral("yes");
    fields.timelimits = QStringLiteral("0");
    fields.dlpercentor = QStringLiteral("1.00");
    fields.multiplicator = QStringLiteral("1.00");
    fields.nfo = JoinPath(D, NAME + QStringLiteral(".nfo"));
}

// Opens the first source that exists as a file; returns its number (1 to 3), 0 when none opens.
int OpenSource(TextFileReader& file, const RunConfig& config, const QString& NAME, const QString& D) {
    const QString own = JoinPath(D, QStringLiteral("postsetting.ini"));
    if (IsRegularFile(own) && file.Open(own, TextFileReader::modeRead)) return 1;
    const QString parent = ParentOf(D);
    const QString above =
        parent.isEmpty() ? QString() : JoinPath(parent, QStringLiteral("postsetting.ini"));
    if (IsRegularFile(above) && file.Open(above, TextFileReader::modeRead)) return 2;
    QString matched;
    if (MatchFeatureIni(config, NAME, matched) && IsRegularFile(matched) &&
        file.Open(matched, TextFileReader::modeRead))
        return 3;
    return 0;
}

// The lines of an introduction file, each followed by CR LF; what was read before a read error
// stands.
QString ReadIntroduction(const QString& path) {
    QString text;
    if (!IsRegularFile(path)) return text;
    TextFileReader file(0);
    if (!file.Open(path, TextFileReader::modeRead)) return text;
    try {
        QString line;
        while (file.ReadString(line)) text += line + QStringLiteral("\r\n");
    } catch (const TextFileReader::ReadError&) {
    }
    return text;
}

// The source a postsetting.ini came from: 1 the release folder's copy, 2 the folder above the
// release (both may have arrived with an upload), 3 a prepared file of the feature-string table.
struct Source {
    int number = 0;
    QString D;
    const RunConfig* config = nullptr;
};

// A file named by an upload-reachable postsetting.ini is read only from the operator's release
// folders; otherwise the line stands as text, as for a name that is no file.
bool MayReadIntroduction(const QString& path, const Source& source) {
    if (source.number == 3 || !IsRegularFile(path)) return true;
    if (IntroductionFileAllowed(*source.config, path, source.D)) return true;
    LogLine(QStringLiteral("LoadPostSettings:refused:%1").arg(path));
    return false;
}

void ApplyLine(PostSettings& fields, int number, const QString& line, QString& INTRO,
               const Source& source) {
    if (number == 1) {
        fields.name = line == QStringLiteral("中文名称") ? QString() : line;
    } else if (number == 2) {
        fields.enname = line == QStringLiteral("englishname") ? QString() : line;
    } else if (number == 3) {
        fields.descr = line;
        if (!MayReadIntroduction(line, source)) return;
        const QString introduction = ReadIntroduction(line);
        if (!introduction.isEmpty()) {
            fields.descr = introduction;
            INTRO = introduction;
        }
    } else {
        *fields.FieldOfLine(number) = line;
    }
}

void ReadLines(TextFileReader& file, PostSettings& fields, QString& INTRO, const Source& source) {
    try {
        QString line;
        for (int number = 1; number <= PostSettings::kLineCount && file.ReadString(line);
             ++number) {
            const qsizetype comment = line.indexOf(QLatin1Char('('));
            if (comment >= 0) line.truncate(comment);
            if (line.isEmpty()) continue;
            ApplyLine(fields, number, line, INTRO, source);
        }
    } catch (const TextFileReader::ReadError&) {
    }
}

}  // namespace

PostSettings LoadPostSettings(LatestPostSettings& latest, const RunConfig& config, QString& INTRO,
                              const QString& NAME, const QString& D) {
    return latest.Prepare([&](PostSettings& fields) {
        SetStartValues(fields, INTRO, NAME, D);
        TextFileReader file(0);
        const int source = OpenSource(file, config, NAME, D);
        if (source != 0) {
            ReadLines(file, fields, INTRO, Source{source, D, &config});
            file.Close();
            // The release folder's copy was placed there for this one preparation.
            if (source == 1) QFile::remove(JoinPath(D, QStringLiteral("postsetting.ini")));
        }
    });
}

int MatchFeatureIni(const RunConfig& config, const QString& NAME, QString& iniPath) {
    QString lower = NAME;
    for (QChar& c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    }
    QStringList parts;
    for (int i = 0; i < config.featureIni.GetCount(); ++i) {
        const QString& feature = config.featureIni.KeyAt(i);
        SplitText(feature, QStringLiteral("|"), parts);
        bool all = true;
        for (const QString& part : parts) {
            if (!lower.contains(part, Qt::CaseSensitive)) {
                all = false;
                break;
            }
        }
        if (all) {
            iniPath = config.featureIni.Value(feature);
            return 1;
        }
    }
    return 0;
}
