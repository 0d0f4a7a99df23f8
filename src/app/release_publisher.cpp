/*
 * Forwards both publisher hooks to the publish module: a post goes to PublishRecord with the
 * caller's fields, and an unpublished release is saved with a zero result.
 */
#include "app/release_publisher.h"

#include "publish/publish_record.h"

int ReleasePublisher::Publish(const QString& contentPath, const QString& torrentPath, int boardId,
                              const SiteRecord& site, const PostSettings& fields) {
    return PublishRecord(contentPath, torrentPath, boardId, site, &fields);
}

void ReleasePublisher::SaveUnpublished(const QString& torrentPath, const QString& contentPath,
                                       int boardId, const SiteRecord& site) {
    SavePublishResult(torrentPath, contentPath, 0, boardId, site);
}
