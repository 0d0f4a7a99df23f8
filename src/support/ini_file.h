#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// An INI file edited by hand by operators. Unlike QSettings it hands back each value's text exactly
// as written (quotes, commas, backslashes, ';' and '#' included) and, when saved, rewrites only the
// lines it changed, so an operator's comments, layout, line breaks and BOM survive.
//
// Section and key names are compared without regard to case, as Windows INI files are. Keys before
// any section header belong to the general section, named "" or "General" (QSettings writes
// top-level keys under [General], so both spellings reach the same keys).
class IniFile {
public:
    // A missing or unreadable file gives an empty IniFile. Lines may end in LF, CRLF or CR; a
    // leading UTF-8 BOM is dropped for reading and kept for Save.
    static IniFile Load(const QString& path);

    // The text after the first '=' with spaces and tabs trimmed at both ends; the last of
    // duplicate keys wins. nullopt when the section or the key is absent.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key, const QString& fallback) const;
    // QSettings-style "Section/Key": the section is the text before the first '/'; without a '/'
    // the key is in the general section.
    std::optional<QString> Value(const QString& sectionSlashKey) const;
    // Every value of a key that may be repeated (one line per item), in file order, from every
    // header of that section; empty when there is none. Value() still reads only the last.
    QStringList Values(const QString& section, const QString& key) const;

    // Replaces the value of the effective (last) line of that key, keeping the line's text up to
    // the value; or adds "key=value" after the section's last key (its header when it has none);
    // or adds the section at the end of the file. The value is written as given, without quoting;
    // line breaks in it become spaces since they would split the line. Leading and trailing blanks
    // of the value do not survive a reload. Neither name may hold a line break; a section name
    // may not hold ']' and a key may not hold '='.
    void SetValue(const QString& section, const QString& key, const QString& value);

    // Writes the whole file through a temporary file renamed over `path`; false on any failure
    // (the old file is then untouched).
    bool Save(const QString& path) const;

private:
    enum class Kind { kBlank, kComment, kSection, kKey, kOther };

    struct Line {
        Kind kind = Kind::kOther;
        QByteArray text;      // the bytes as in the file, without the line break
        QByteArray ending;    // "\n", "\r\n", "\r", or empty on a last line without one
        QString section;      // folded name of the section it lies in (its own, for a header)
        QString key;          // kKey: folded key name
        QString value;        // kKey: the value as read
        qsizetype valueAt{};  // kKey: byte offset in `text` where the value begins
    };

    static Line ParseLine(const QByteArray& text, const QString& section);
    // Inserts `text` as a new line before index `at` (lines_.size() appends).
    void InsertLine(std::size_t at, const QByteArray& text, const QString& section);

    bool bom_ = false;
    QByteArray newline_ = "\n";  // the file's own line break, used for added lines
    std::vector<Line> lines_;
};
