#pragma once

#include "app/web_inf.h"

#include <QString>

struct PostSettings;  // pipeline/post_settings.h

// Posts one release on one site, records the result in PostLog, waits the interval and hands the
// release to the seeding client. Returns the posting result: 1, 0 or -1. postSettings are the
// release's own post fields; nullptr means the process-wide record (later publications).
int PublishRecord(const QString& contentPath, const QString& torrentPath, int boardId,
                  const _WebInf& site, const PostSettings* postSettings = nullptr);

// Writes the result of one release on one site to PostLog (through the main window).
void SavePublishResult(const QString& torrentPath, const QString& contentPath, int result,
                       int boardId, const _WebInf& site);
