#include "support/ini_file.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QByteArray kBom("\xEF\xBB\xBF");

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAsciiSpace(char c) { return IsBlank(c) || c == '\v' || c == '\f'; }

// The value is cut with spaces and tabs only, so that any other character an operator put at
// either end is kept.
QByteArray TrimBlanks(const QByteArray& bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && IsBlank(bytes[begin])) ++begin;
    while (end > begin && IsBlank(bytes[end - 1])) --end;
    return bytes.mid(begin, end - begin);
}

QString FoldSection(const QString& name) {
    const QString folded = name.trimmed().toCaseFolded();
    return folded == QLatin1String("general") ? QString() : folded;
}

QString FoldKey(const QString& name) { return name.trimmed().toCaseFolded(); }
}  // namespace

// Structural characters ('[', ']', '=', ';', '#', blanks) are ASCII, and UTF-8 never uses ASCII
// bytes inside a multi-byte character, so the line is taken apart as bytes and only the pieces
// are decoded; the undecoded bytes are what Save writes back.
IniFile::Line IniFile::ParseLine(const QByteArray& text, const QString& section) {
    Line line;
    line.text = text;
    line.section = section;
    qsizetype first = 0;
    while (first < text.size() && IsAsciiSpace(text[first])) ++first;
    if (first == text.size()) {
        line.kind = Kind::kBlank;
        return line;
    }
    const char lead = text[first];
    if (lead == ';' || lead == '#') {
        line.kind = Kind::kComment;
        return line;
    }
    if (lead == '[') {
        // Text after the closing bracket is ignored, as Windows does, so "[Section] ; note" works.
        const qsizetype close = text.indexOf(']', first);
        if (close < 0) return line;
        line.kind = Kind::kSection;
        line.section = FoldSection(QString::fromUtf8(text.mid(first + 1, close - first - 1)));
        return line;
    }
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) return line;
    const QString key = FoldKey(QString::fromUtf8(text.left(equals)));
    if (key.isEmpty()) return line;
    line.kind = Kind::kKey;
    line.key = key;
    line.valueAt = equals + 1;
    while (line.valueAt < text.size() && IsBlank(text[line.valueAt])) ++line.valueAt;
    line.value = QString::fromUtf8(TrimBlanks(text.mid(line.valueAt)));
    return line;
}

IniFile IniFile::Load(const QString& path) {
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ini;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith(kBom)) {
        ini.bom_ = true;
        bytes.remove(0, kBom.size());
    }
    bool newlineFound = false;
    QString section;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        qsizetype next = end;
        if (next < bytes.size()) {
            next +=
                (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
        }
        Line line = ParseLine(bytes.mid(start, end - start), section);
        line.ending = bytes.mid(end, next - end);
        if (!newlineFound && !line.ending.isEmpty()) {
            ini.newline_ = line.ending;
            newlineFound = true;
        }
        section = line.section;
        ini.lines_.push_back(std::move(line));
        start = next;
    }
    return ini;
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
    const QString s = FoldSection(section);
    const QString k = FoldKey(key);
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
        if (line->kind == Kind::kKey && line->key == k && line->section == s) return line->value;
    }
    return std::nullopt;
}

QString IniFile::Value(const QString& section, const QString& key, const QString& fallback) const {
    return Value(section, key).value_or(fallback);
}

std::optional<QString> IniFile::Value(const QString& sectionSlashKey) const {
    const qsizetype slash = sectionSlashKey.indexOf(QLatin1Char('/'));
    if (slash < 0) return Value(QString(), sectionSlashKey);
    return Value(sectionSlashKey.left(slash), sectionSlashKey.mid(slash + 1));
}

QStringList IniFile::Values(const QString& section, const QString& key) const {
    const QString s = FoldSection(section);
    const QString k = FoldKey(key);
    QStringList values;
    for (const Line& line : lines_) {
        if (line.kind == Kind::kKey && line.key == k && line.section == s) values.append(line.value);
    }
    return values;
}

void IniFile::InsertLine(std::size_t at, const QByteArray& text, const QString& section) {
    // Only the last line can lack a line break, and it no longer is the last.
    if (at == lines_.size() && !lines_.empty() && lines_.back().ending.isEmpty()) {
        lines_.back().ending = newline_;
    }
    Line line = ParseLine(text, section);
    line.ending = newline_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    const QString s = FoldSection(section);
    const QString k = FoldKey(key);
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ');

    // The last duplicate is the one that is read, so it is the one to change.
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
        if (line->kind == Kind::kKey && line->key == k && line->section == s) {
            Line changed = ParseLine(line->text.left(line->valueAt) + bytes, line->section);
            changed.ending = line->ending;
            *line = std::move(changed);
            return;
        }
    }

    const QByteArray keyLine = key.toUtf8() + '=' + bytes;
    std::optional<std::size_t> after;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.section == s && (line.kind == Kind::kKey || line.kind == Kind::kSection)) {
            after = i + 1;
        }
    }
    if (after) {
        InsertLine(*after, keyLine, s);
        return;
    }

    if (s.isEmpty()) {
        // The general section has no header to add: its key goes before the first section, above
        // the blank lines that set that section apart.
        std::size_t at = 0;
        while (at < lines_.size() && lines_[at].kind != Kind::kSection) ++at;
        while (at > 0 && lines_[at - 1].kind == Kind::kBlank) --at;
        InsertLine(at, keyLine, s);
        return;
    }

    if (!lines_.empty() && lines_.back().kind != Kind::kBlank) {
        InsertLine(lines_.size(), QByteArray(), lines_.back().section);
    }
    InsertLine(lines_.size(), '[' + section.trimmed().toUtf8() + ']', s);
    InsertLine(lines_.size(), keyLine, s);
}

bool IniFile::Save(const QString& path) const {
    QByteArray bytes;
    if (bom_) bytes += kBom;
    for (const Line& line : lines_) bytes += line.text + line.ending;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
