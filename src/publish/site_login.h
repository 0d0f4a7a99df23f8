#pragma once

#include "publish/form_encoding.h"

#include <QList>
#include <QString>

struct SiteAttempt;

// The paths (after the site's prefix) of the charset probe and of the login of a site type;
// a type without a login uses the prefix alone for both.
struct LoginPaths {
    QString probe;
    QString login;
};
LoginPaths LoginPathsFor(int siteType);

// The login form of the site's type with the account and password (and, for Discuz forums, the
// form hash); empty for a type without a login.
QList<FormField> LoginFormFor(int siteType, const QString& account, const QString& password,
                              const QString& formhash);

// Probes the charset while the domain's mode is unknown, then logs in with the form of the site's
// type encoded in that charset. 1 when both exchanges succeeded (the answer's content is not
// judged); 0 after "探测编码方式失败！" or "登录失败！".
int DetectCharsetAndLogIn(SiteAttempt& attempt);
