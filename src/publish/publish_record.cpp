#include "publish/publish_record.h"

#include "support/log_writer.h"

// Placeholders until the publishing engine lands.
int PublishRecord(const QString&, const QString&, int, const _WebInf& site, const PostSettings*) {
    LogLine(QStringLiteral("PublishRecord %1").arg(site.domain));
    return 0;
}

void SavePublishResult(const QString&, const QString&, int, int, const _WebInf& site) {
    LogLine(QStringLiteral("SavePublishResult %1").arg(site.domain));
}
