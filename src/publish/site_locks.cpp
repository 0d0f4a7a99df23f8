#include "publish/site_locks.h"

#include "support/ordered_map.h"
#include "support/log_writer.h"

#include <memory>

namespace {
std::mutex registryLock;
// Entries are never removed, so a returned lock stays valid for the run.
OrderedMap<std::shared_ptr<std::mutex>> g_siteLocks;  // guarded by registryLock
}  // namespace

std::mutex& SiteLock(const QString& domain) {
    std::lock_guard lock(registryLock);
    std::shared_ptr<std::mutex>& siteLock = g_siteLocks[domain];
    if (!siteLock) {
        LogLine(domain + QStringLiteral(" 创建event"));
        siteLock = std::make_shared<std::mutex>();
    }
    return *siteLock;
}
