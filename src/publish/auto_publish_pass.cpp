#include "publish/auto_publish_pass.h"

#include "support/log_writer.h"

// Placeholder until the publishing engine lands.
int AutoPublishPass() {
    LogLine(QStringLiteral("AutoPublishPass"));
    return 1;
}
