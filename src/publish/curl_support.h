#pragma once

#include <QByteArray>

#include <curl/curl.h>

#include <memory>

// What every libcurl exchange of the program shares: the library's one-time set-up, owners that
// free its handles, and the hosts that never go through a proxy.

// curl_global_init, once per process, before the first handle.
void InitCurlOnce();

// Loopback never goes through a proxy; other hosts follow the environment's proxy settings
// (no_proxy, then NO_PROXY; "*" is kept as it is).
QByteArray NoProxyList();

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlMimeCleanup {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListCleanup>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeCleanup>;
