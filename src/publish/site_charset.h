#pragma once

#include <QString>

struct SiteAttempt;

// The charset mode of a site domain for this run (g_siteCharsets): 0 until a probe succeeds. The
// first lookup of a domain makes its entry; safe from any thread.
int SiteCharsetMode(const QString& domain);
void StoreSiteCharsetMode(const QString& domain, int mode);
// Forgets every domain's mode (tests).
void ResetSiteCharsets();

// The probe: an empty POST to prefix + `probePath`; an answer holding "charset=gb" (any case)
// makes the site a GB site, any other answer a UTF-8 site, stored for the domain. 0 after
// "探测编码方式失败！" when the exchange fails (the mode then stays unknown).
int ProbeSiteCharset(SiteAttempt& attempt, const QString& probePath);
