#pragma once

#include "config/post_settings.h"

#include <QString>

// The post title: the torrent's file name without its last extension, or the release's "name"
// field when that is not empty.
QString PublishTitle(const QString& torrentPath, const PostSettings& postSettings);

// The title as the site's type takes it: type 2 gets the signature "——Quillory" when shorter than
// 10 characters and is cut to 25; type 3 is cut to 50 bytes in the code page, never inside a
// character; other types are unchanged.
QString ShapeTitle(const QString& title, int siteType);
