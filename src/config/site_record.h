#pragma once

#include <QString>

// One publishing site.
struct SiteRecord {
    QString account;
    QString password;  // plain, in memory only
    QString domain;
    int siteType = 0;
    int boardId = 0;
};
