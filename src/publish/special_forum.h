#pragma once

#include <QString>

// One Discuz forum gets hidden content, its own thread type and a priced attachment. Its domain
// is the SpecialForumDomain key of tesspar.ini in the program folder; there is no default, so
// without the key no forum is special. Read at each use.
QString ReadSpecialForumDomain();

// Whether a site's domain contains the special domain, ignoring case; never for an empty one.
bool IsSpecialForum(const QString& siteDomain, const QString& specialDomain);
