#pragma once

#include <QString>

#include <mutex>

// The lock of a site domain, which keeps the attempts on one site strictly one after another.
// The first request for a domain makes it (and logs "<domain> 创建event"), safely when two
// threads ask at once; it lives for the rest of the run.
std::mutex& SiteLock(const QString& domain);
