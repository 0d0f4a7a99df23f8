/*
 * Holds each domain's lock and charset mode behind the registry's single mutex; each method keeps
 * lock_ for its whole lookup, so two threads asking for a new domain at once get the same entry.
 */
#include "publish/site_registry.h"

#include "support/log_writer.h"

std::mutex& SiteRegistry::Lock(const QString& domain) {
    std::lock_guard lock(lock_);
    // The mutex lives on the heap behind the shared_ptr, so the reference returned stays valid
    // after lock_ is released, whatever the map does with its entries.
    std::shared_ptr<std::mutex>& siteLock = siteLocks_[domain];
    if (!siteLock) {
        LogLine(domain + QStringLiteral(" 创建event"));
        siteLock = std::make_shared<std::mutex>();
    }
    return *siteLock;
}

int SiteRegistry::CharsetMode(const QString& domain) {
    std::lock_guard lock(lock_);
    // Goes through operator[] as Lock does; a domain never stored reads as 0.
    return charsets_[domain];
}

void SiteRegistry::StoreCharsetMode(const QString& domain, int mode) {
    std::lock_guard lock(lock_);
    charsets_[domain] = mode;
}
