#include "config/post_settings.h"

#include <array>

namespace {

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

PostSettings LatestPostSettings::Get() const {
    std::lock_guard lock(lock_);
    return fields_;
}

void LatestPostSettings::Update(const std::function<void(PostSettings&)>& change) {
    std::lock_guard lock(lock_);
    change(fields_);
}

PostSettings LatestPostSettings::Prepare(const std::function<void(PostSettings&)>& prepare) {
    // One preparation at a time: each starts from the fields the previous one left, so the kept
    // fields chain from release to release exactly as if releases were prepared one after another.
    std::lock_guard lock(lock_);
    PostSettings fields = fields_;
    prepare(fields);
    fields_ = fields;
    return fields;
}
