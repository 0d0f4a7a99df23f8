/*
 * Reads the special forum's domain from tesspar.ini, trimmed, and matches a site's domain against
 * it as a substring that ignores case, so any subdomain of it matches.
 */
#include "publish/special_forum.h"

#include "support/tesspar_ini.h"

QString ReadSpecialForumDomain() {
    return TessparIniValue(QStringLiteral("SpecialForumDomain")).trimmed();
}

bool IsSpecialForum(const QString& siteDomain, const QString& specialDomain) {
    return !specialDomain.isEmpty() && siteDomain.contains(specialDomain, Qt::CaseInsensitive);
}
