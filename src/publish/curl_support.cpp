/*
 * Runs libcurl's global set-up once per process and builds the list of hosts that bypass any
 * proxy.
 */
#include "publish/curl_support.h"

#include <mutex>

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray NoProxyList() {
    QByteArray list = qgetenv("no_proxy");
    if (list.isEmpty()) list = qgetenv("NO_PROXY");
    // A lone "*" already exempts every host, so loopback is not appended to it.
    if (list.trimmed() == "*") return list;
    if (!list.isEmpty()) list += ',';
    return list + "127.0.0.1,localhost,::1";
}
