/*
 * Maps each site type to the page fetched to learn the charset and the address the login form is
 * posted to, and builds that type's login fields. DetectCharsetAndLogIn runs the two exchanges in
 * a fixed order: the probe, only while the charset mode is unknown, then the login post encoded in
 * that charset. The probe's answer is still in the attempt's buffer when the login is built, which
 * is how a Discuz form hash can be taken from it.
 */
#include "publish/site_login.h"

#include "publish/answer_parsers.h"
#include "publish/site_attempt.h"
#include "publish/site_charset.h"
#include "support/log_writer.h"

LoginPaths LoginPathsFor(int siteType) {
    switch (siteType) {
    // Types 1 and 2 probe the login page itself, type 3 posts to the same page with
    // loginsubmit=yes added, and type 4 probes the login page but posts to takelogin.php.
    case 1:
        return {QStringLiteral("/logging.php?op=logging"), QStringLiteral("/logging.php?op=logging")};
    case 2:
        return {QStringLiteral("/user.php?o=login"), QStringLiteral("/user.php?o=login")};
    case 3:
        return {QStringLiteral("/logging.php?action=login"),
                QStringLiteral("/logging.php?action=login&loginsubmit=yes")};
    case 4:
        return {QStringLiteral("/login.php?returnto=%2F"), QStringLiteral("/takelogin.php")};
    default:
        return {};
    }
}

QList<FormField> LoginFormFor(int siteType, const QString& account, const QString& password,
                              const QString& formhash) {
    switch (siteType) {
    case 1:
        return {{"user_name", account}, {"user_pwd", password}};
    case 2:
        return {{"op", QStringLiteral("login")},
                {"url", QStringLiteral("user.php")},
                {"username", account},
                {"password", password}};
    case 3:
        return {{"formhash", formhash}, {"username", account}, {"password", password}};
    case 4:
        return {{"username", account}, {"password", password}};
    default:
        return {};
    }
}

int DetectCharsetAndLogIn(SiteAttempt& attempt) {
    const int siteType = attempt.site.siteType;
    const LoginPaths paths = LoginPathsFor(siteType);
    bool probed = false;
    if (attempt.charsetMode == kCharsetUnknown) {
        // A failed probe ends the attempt with 0 before any login is tried.
        if (!ProbeSiteCharset(attempt, paths.probe)) return 0;
        probed = true;
    }
    // Only the probe's answer (still in the buffer) is searched; a known charset means no probe
    // this time and so an empty form hash.
    const QString formhash =
        siteType == 3 && probed ? FindFormhash(attempt.answer.Text(), attempt.charsetMode) : QString();
    // For an unknown type both the path and the form are empty, so an empty body is posted to the
    // prefix alone.
    attempt.path = attempt.prefix + paths.login;
    const QByteArray body = EncodeFormBody(
        LoginFormFor(siteType, attempt.site.account, attempt.site.password, formhash),
        attempt.charsetMode);
    // Only the exchange itself is checked; an answer that reports a wrong password still counts as
    // logged in.
    if (!attempt.Exchange(body)) {
        LogLine(QStringLiteral("登录失败！"));
        return 0;
    }
    return 1;
}
