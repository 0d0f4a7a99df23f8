#pragma once

#include <QString>

#include <functional>

// The post fields of a release, each named after the form key under which the tracker upload
// sends it. Lines 1 to 23 of a postsetting.ini set them in this order; "nfo" is set from the
// release itself.
struct PostSettings {
    QString name;            // 1  Chinese name
    QString enname;          // 2  English name
    QString descr;           // 3  description, or the text of the introduction file it names
    QString poster;          // 4
    QString imdb;            // 5
    QString imdburl;         // 6
    QString subtitle;        // 7
    QString strip;           // 8
    QString type;            // 9
    QString typemedium;      // 10
    QString typecodec;       // 11
    QString typeaudio;       // 12
    QString typeresolution;  // 13
    QString genre;           // 14
    QString movie;           // 15 form key "movie[]"
    QString request;         // 16
    QString uplver;          // 17
    QString vip;             // 18
    QString scene;           // 19
    QString countstats;      // 20
    QString timelimits;      // 21
    QString dlpercentor;     // 22
    QString multiplicator;   // 23
    QString nfo;             // path of the release's .nfo file

    static constexpr int kLineCount = 23;
    // The field set by postsetting.ini line `line` (1 to 23); nullptr outside that range.
    QString* FieldOfLine(int line);
    // The form key of line `line` (1 to 23), e.g. "movie[]" for line 15; empty outside the range.
    static QString FormKeyOfLine(int line);

    bool operator==(const PostSettings&) const = default;
};

// A copy of the process-wide record: the fields of the most recently prepared release, used by
// publications that do not carry their own.
PostSettings SharedPostSettings();

// Changes the process-wide record under its lock (the upload clears a missing .nfo path there).
void UpdateSharedPostSettings(const std::function<void(PostSettings&)>& change);

// Runs `prepare` on a copy of the process-wide record under its lock, stores the result as the
// new record and returns it: preparations run one at a time, each from what the last one left.
PostSettings PrepareSharedPostSettings(const std::function<void(PostSettings&)>& prepare);

// Back to the values at program start: every field empty (tests).
void ResetPostSettings();
