#include "config/post_settings.h"

#include <array>
#include <mutex>

namespace {

// One preparation at a time: each starts from the fields the previous one left, so the "kept"
// fields chain from release to release exactly as if releases were prepared one after another.
std::mutex preparationLock;
PostSettings sharedSettings;  // guarded by preparationLock

const std::array<const char*, PostSettings::kLineCount> kFormKeys = {
    "name",  "enname",         "descr", "poster",  "imdb",    "imdburl",    "subtitle",   "strip",
    "type",  "typemedium",     "typecodec", "typeaudio", "typeresolution", "genre", "movie[]",
    "request", "uplver",       "vip",   "scene",   "countstats", "timelimits", "dlpercentor",
    "multiplicator"};

}  // namespace

QString* PostSettings::FieldOfLine(int line) {
    std::array<QString*, kLineCount> fields = {
        &name,       &enname,    &descr,      &poster,         &imdb,  &imdburl, &subtitle, &strip,
        &type,       &typemedium, &typecodec, &typeaudio,      &typeresolution, &genre, &movie,
        &request,    &uplver,    &vip,        &scene,          &countstats, &timelimits,
        &dlpercentor, &multiplicator};
    if (line < 1 || line > kLineCount) return nullptr;
    return fields[line - 1];
}

QString PostSettings::FormKeyOfLine(int line) {
    if (line < 1 || line > kLineCount) return QString();
    return QString::fromLatin1(kFormKeys[line - 1]);
}

PostSettings SharedPostSettings() {
    std::lock_guard lock(preparationLock);
    return sharedSettings;
}

void UpdateSharedPostSettings(const std::function<void(PostSettings&)>& change) {
    std::lock_guard lock(preparationLock);
    change(sharedSettings);
}

PostSettings PrepareSharedPostSettings(const std::function<void(PostSettings&)>& prepare) {
    std::lock_guard lock(preparationLock);
    PostSettings fields = sharedSettings;
    prepare(fields);
    sharedSettings = fields;
    return fields;
}

void ResetPostSettings() {
    std::lock_guard lock(preparationLock);
    sharedSettings = PostSettings{};
}
