#pragma once

#include <QString>

struct SiteAttempt;

// The probe: an empty POST to prefix + `probePath`; an answer holding "charset=gb" (any case)
// makes the site a GB site, any other answer a UTF-8 site, stored for the domain in the site registry. 0 after
// "探测编码方式失败！" when the exchange fails (the mode then stays unknown).
int ProbeSiteCharset(SiteAttempt& attempt, const QString& probePath);
