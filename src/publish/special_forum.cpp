#include "publish/special_forum.h"

#include "support/program_path.h"

#include <QSettings>
#include <QStringList>

QString ReadSpecialForumDomain() {
    const QSettings settings(ResolveProgramPath(QStringLiteral("tesspar.ini")),
                             QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("SpecialForumDomain"));
    // QSettings reads an unquoted value holding a comma as a list; such a value is meant whole.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).trimmed();
    return value.toString().trimmed();
}

bool IsSpecialForum(const QString& siteDomain, const QString& specialDomain) {
    return !specialDomain.isEmpty() && siteDomain.contains(specialDomain, Qt::CaseInsensitive);
}
