#pragma once

#include "support/ordered_map.h"

#include <QString>

#include <memory>
#include <mutex>

// What a run knows of each site domain, shared by every attempt: its lock, which keeps the
// attempts on one site strictly one after another, and the charset mode its probe found (0 until
// a probe succeeds). Entries are made on first use, safely from any thread, and live as long as
// the registry.
class SiteRegistry {
public:
    // The first request for a domain makes its lock (and logs "<domain> 创建event").
    std::mutex& Lock(const QString& domain);
    int CharsetMode(const QString& domain);
    void StoreCharsetMode(const QString& domain, int mode);

private:
    std::mutex lock_;
    OrderedMap<std::shared_ptr<std::mutex>> siteLocks_;  // guarded by lock_
    OrderedMap<int> charsets_;                           // guarded by lock_
};
