#pragma once

#include <QString>

#include <functional>
#include <mutex>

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

// The post fields of the most recently prepared release. Each preparation starts from what the
// previous one left (some fields carry over from release to release), and publications that do
// not carry fields of their own (the retry pass) use it. Preparations run one at a time.
class LatestPostSettings {
public:
    PostSettings Get() const;
    // Changes the record under its lock (the upload clears a missing .nfo path there).
    void Update(const std::function<void(PostSettings&)>& change);
    // Runs `prepare` on a copy of the record under its lock, stores the result as the new record
    // and returns it.
    PostSettings Prepare(const std::function<void(PostSettings&)>& prepare);

private:
    mutable std::mutex lock_;
    PostSettings fields_;
};
