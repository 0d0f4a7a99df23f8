/*
 * Answers each console request: paths outside /api/ get static pages, while /api/ paths are
 * matched against a route table, the caller is identified by bearer token or session cookie, and
 * the route's endpoint runs. Serve reads the stored password hash on every request, ends all
 * sessions when it has changed, and refuses the API while none is set. Login, logout, the session
 * query and the token calls are answered here over SessionStore, LoginThrottle and ApiTokens; the
 * other routes hand an ApiCall to free endpoint functions.
 */
#include "web/console_api.h"

#include "support/log_writer.h"
#include "web/api_answer.h"
#include "web/json_fields.h"
#include "web/log_endpoints.h"
#include "web/magnet_log_endpoint.h"
#include "web/query_fields.h"
#include "web/secret_token.h"
#include "web/settings_endpoints.h"
#include "web/site_endpoints.h"
#include "web/static_pages.h"
#include "web/status_endpoints.h"

#include <QJsonArray>

namespace {
// Only paths under this prefix are API calls; any other path is treated as a page.
const QString kApiPrefix = QStringLiteral("/api/");
const QString kV1 = QStringLiteral("/api/v1");

const QString kHowToSetPassword = QStringLiteral(
    "No web console password is set. On the server, run: tesspar --set-web-password "
    "(with the same --home as the running program, if it has one), then log in.");

// HEAD is mapped to GET before this is asked, so reads never need a CSRF header.
bool ChangesState(const QByteArray& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Returns the first cookie named exactly `name`: "a=1; tesspar_session=xyz" gives "xyz", while
// "tesspar_session_old=1" does not match because the name must be followed by '='. Empty when
// there is none.
QByteArray CookieValue(const QByteArray& header, const QByteArray& name) {
    for (const QByteArray& part : header.split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith(name + '=')) return pair.mid(name.size() + 1);
    }
    return {};
}

// The scheme is matched in any case and must be followed by something: "Bearer tsp_ab" gives
// "tsp_ab", while "Bearer " alone or a Basic header gives empty, which Find then turns away for
// lacking the prefix.
QByteArray BearerToken(const QByteArray& authorization) {
    const QByteArray scheme = "bearer ";
    if (authorization.size() <= scheme.size() ||
        authorization.left(scheme.size()).toLower() != scheme)
        return {};
    return authorization.mid(scheme.size()).trimmed();
}

// Logout passes clear with an empty value, and Max-Age=0 makes the browser drop the cookie; Secure
// is added only when the request is marked secure.
QByteArray SessionCookie(const QByteArray& value, bool secure, bool clear) {
    QByteArray cookie = QByteArray(ConsoleApi::kSessionCookie) + '=' + value +
                        "; Path=/; HttpOnly; SameSite=Strict";
    if (clear) cookie += "; Max-Age=0";
    if (secure) cookie += "; Secure";
    return cookie;
}

QJsonObject TokenJson(const ApiTokenInfo& token) {
    return QJsonObject{{QStringLiteral("id"), token.id},
                       {QStringLiteral("name"), token.name},
                       {QStringLiteral("made"), token.made.toString(Qt::ISODate)}};
}

// The session idle limit in whole seconds, reported by login and by the session call.
qint64 IdleSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(SessionStore::kIdleLimit).count();
}
}  // namespace

// knownHash_ starts as the stored hash, so the first request does not take an unchanged password
// for a new one; password_ is declared before knownHash_, so it is built before this initialiser
// reads it.
ConsoleApi::ConsoleApi(ConsoleHost& host, ConsoleClock clock, QString passwordPath,
                       QString tokensPath)
    : host_(host),
      password_(std::move(passwordPath)),
      sessions_(clock),
      throttle_(clock),
      tokens_(std::move(tokensPath)),
      knownHash_(password_.StoredHash()) {
    AddRoutes();
}

void ConsoleApi::AddRoutes() {
    // Endpoints that need only the call.
    const auto plain = [](ConsoleResponse (*endpoint)(const ApiCall&)) {
        return [endpoint](const ApiCall& call, const Caller&) { return endpoint(call); };
    };
    const Access any = Access::kAnyCaller;
    const QString settings = kV1 + QStringLiteral("/settings/");
    // A trailing true sets takesQuery; routes without it refuse any query string. Several routes
    // share a path under different methods, which Serve gathers for the Allow header.
    routes_ = {
        {"POST", kV1 + "/login", Access::kPublic,
         [this](const ApiCall& call, const Caller&) { return Login(call.request); }},
        {"POST", kV1 + "/logout", Access::kSessionOnly,
         [this](const ApiCall& call, const Caller& caller) {
             return Logout(call.request, caller);
         }},
        {"GET", kV1 + "/session", any,
         [this](const ApiCall&, const Caller& caller) { return Session(caller); }},
        {"GET", kV1 + "/tokens", Access::kSessionOnly,
         [this](const ApiCall&, const Caller&) { return ListTokens(); }},
        {"POST", kV1 + "/tokens", Access::kSessionOnly,
         [this](const ApiCall& call, const Caller&) { return MakeToken(call.request); }},
        {"DELETE", kV1 + "/tokens", Access::kSessionOnly,
         [this](const ApiCall& call, const Caller&) { return RevokeToken(call.request); }, true},
        {"GET", kV1 + "/status", any, plain(GetStatus)},
        {"POST", kV1 + "/monitoring", any, plain(PostMonitoring)},
        {"GET", kV1 + "/log", any, plain(GetLog), true},
        {"POST", kV1 + "/log/publish", any, plain(PublishLogRows)},
        {"POST", kV1 + "/log/delete", any, plain(DeleteLogRows)},
        {"GET", kV1 + "/magnet-log", any, plain(GetMagnetLog), true},
        {"GET", settings + "global", any, plain(GetGlobalSettings)},
        {"PUT", settings + "global", any, plain(PutGlobalSettings)},
        {"GET", settings + "sites", any, plain(GetSites)},
        {"POST", settings + "sites", any, plain(AddSite)},
        {"PUT", settings + "sites", any, plain(ChangeSite), true},
        {"DELETE", settings + "sites", any, plain(DeleteSite), true},
        {"GET", settings + "folders", any, plain(GetMonitoredFolders)},
        {"PUT", settings + "folders", any, plain(PutMonitoredFolder)},
        {"DELETE", settings + "folders", any, plain(DeleteMonitoredFolder), true},
        {"GET", settings + "features", any, plain(GetFeatureStrings)},
        {"PUT", settings + "features", any, plain(PutFeatureString)},
        {"DELETE", settings + "features", any, plain(DeleteFeatureString), true},
        {"GET", settings + "options", any, plain(GetOptions)},
        {"PUT", settings + "options", any, plain(PutOptions)},
    };
}

ConsoleResponse ConsoleApi::Handle(const ConsoleRequest& request) {
    // Nothing may leave the console as an exception: the server's threads would end with it.
    try {
        return Serve(request);
    } catch (...) {
        return ErrorAnswer(500, QStringLiteral("internal error"));
    }
}

// Runs on every request, possibly on several threads at once; the lock makes compare-and-replace
// one step, so a change closes the sessions and is logged once. Setting a first password or
// clearing it counts as a change too.
void ConsoleApi::NoticePassword(const QByteArray& hash) {
    std::lock_guard lock(passwordLock_);
    if (hash == knownHash_) return;
    knownHash_ = hash;
    sessions_.CloseAll();
    LogLine(QStringLiteral("web console: the password changed; every session ended"));
}

ConsoleResponse ConsoleApi::ServePage(const ConsoleRequest& request, bool passwordSet) const {
    // Without a password no page is served, not even one that exists.
    if (!passwordSet)
        return HtmlAnswer(503, QStringLiteral("Tesspar web console"),
                          QStringLiteral("<p>%1</p>").arg(kHowToSetPassword.toHtmlEscaped()));
    // The page is looked up before the method is checked, so an unknown path is 404 whatever the
    // method.
    const std::optional<ConsoleResponse> page = StaticPage(request.path);
    if (!page)
        return HtmlAnswer(404, QStringLiteral("Not found"),
                          QStringLiteral("<p>There is no such page.</p>"));
    if (request.method != "GET" && request.method != "HEAD") {
        ConsoleResponse refused = HtmlAnswer(405, QStringLiteral("Method not allowed"),
                                         QStringLiteral("<p>A page is only read (GET).</p>"));
        refused.headers.append({"Allow", QByteArray("GET, HEAD")});
        return refused;
    }
    return *page;
}

ConsoleResponse ConsoleApi::Serve(const ConsoleRequest& request) {
    // The hash is read on each request, so a password changed outside the running program takes
    // effect without a restart.
    const QByteArray hash = password_.StoredHash();
    NoticePassword(hash);
    if (!request.path.startsWith(kApiPrefix)) return ServePage(request, !hash.isEmpty());
    if (hash.isEmpty()) return ErrorAnswer(503, kHowToSetPassword);

    // HEAD is routed as GET, so the route match and ChangesState both see GET.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    const Route* route = nullptr;
    QByteArrayList allowed;
    // Every route of this path adds its method to allowed, so a 405 can list them all, and a path
    // with no route at all is 404. For example PATCH on /api/v1/tokens gets 405 with "Allow: GET,
    // POST, DELETE".
    for (const Route& candidate : routes_) {
        if (candidate.path != request.path) continue;
        allowed.append(candidate.method);
        if (candidate.method == method) route = &candidate;
    }
    if (!route) {
        if (allowed.isEmpty()) return ErrorAnswer(404, QStringLiteral("no such call"));
        ConsoleResponse refused = ErrorAnswer(405, QStringLiteral("method not allowed here"));
        refused.headers.append({"Allow", allowed.join(", ")});
        return refused;
    }

    // The same settingsLock_ goes to every call, so settings endpoints on different threads share
    // one lock.
    const ApiCall call{request, host_, settingsLock_};
    // Who asks is settled before what is asked is looked at.
    Caller caller;
    if (route->access != Access::kPublic) {
        ConsoleResponse refusal;
        const std::optional<Caller> identified = Identify(request, refusal);
        if (!identified) return refusal;
        caller = *identified;
        // A token holder gets 403, not 401: it is identified but may not use this call.
        if (route->access == Access::kSessionOnly && !caller.viaSession)
            return ErrorAnswer(403,
                               QStringLiteral("this call needs a logged-in session, not a token"));
        // Only sessions need the CSRF header, and only for POST, PUT, PATCH and DELETE.
        if (caller.viaSession && ChangesState(method) &&
            !SameSecret(request.csrfToken, caller.csrfToken))
            return ErrorAnswer(403, QStringLiteral("missing or wrong X-CSRF-Token header"));
    }
    // Checked after identification, so an unidentified caller gets 401 before any word about
    // parameters.
    if (!route->takesQuery && !request.query.isEmpty())
        return ErrorAnswer(400, QStringLiteral("this call takes no query parameters"));
    return route->endpoint(call, caller);
}

std::optional<ConsoleApi::Caller> ConsoleApi::Identify(const ConsoleRequest& request,
                                                       ConsoleResponse& refusal) {
    Caller caller;
    // Any Authorization header decides the caller alone: a bad token is refused even when a valid
    // session cookie is also sent.
    if (!request.authorization.isEmpty()) {
        const std::optional<ApiTokenInfo> token = tokens_.Find(BearerToken(request.authorization));
        if (!token) {
            refusal = ErrorAnswer(401, QStringLiteral("unknown or revoked API token"));
            return std::nullopt;
        }
        caller.token = *token;
        return caller;
    }
    caller.sessionId = CookieValue(request.cookie, kSessionCookie);
    // Whatever makes Touch return nullopt, the caller gets the same 401.
    const std::optional<QByteArray> csrf = sessions_.Touch(caller.sessionId);
    if (!csrf) {
        refusal = ErrorAnswer(401, QStringLiteral("not logged in (POST /api/v1/login), or the "
                                                  "session has ended"));
        return std::nullopt;
    }
    caller.viaSession = true;
    caller.csrfToken = *csrf;
    return caller;
}

ConsoleResponse ConsoleApi::Login(const ConsoleRequest& request) {
    const QString address = request.remoteAddress;
    // The block is checked before the body is read, so a blocked address gets 429 with Retry-After
    // even when it sends the right password.
    if (const int wait = throttle_.BlockedSeconds(address); wait > 0) {
        ConsoleResponse refused = ErrorAnswer(
            429, QStringLiteral("too many failed logins; try again in %1 seconds").arg(wait));
        refused.headers.append({"Retry-After", QByteArray::number(wait)});
        return refused;
    }
    JsonFields body = JsonFields::FromBody(request.body, {QStringLiteral("password")});
    const std::optional<QString> password = body.Secret(QStringLiteral("password"));
    // password is dereferenced only once body.Ok() holds.
    if (!body.Ok()) return ErrorAnswer(400, body.Error());
    // Only a wrong password counts against the address; a malformed body is a 400 that leaves the
    // throttle alone.
    if (!password_.Verify(password->toUtf8())) {
        throttle_.Failed(address);
        LogLine(QStringLiteral("web console: failed login from %1").arg(address));
        return ErrorAnswer(401, QStringLiteral("wrong password"));
    }
    throttle_.Succeeded(address);
    const std::optional<SessionStore::Opened> session = sessions_.Open();
    if (!session) return ErrorAnswer(500, QStringLiteral("no session could be made"));
    LogLine(QStringLiteral("web console: login from %1").arg(address));
    // The CSRF token goes in the body and the session id only in the HttpOnly cookie; the client
    // sends the CSRF token back as X-CSRF-Token. The idle limit is cast to double because JSON
    // numbers are doubles.
    ConsoleResponse response = JsonAnswer(
        QJsonObject{{QStringLiteral("csrfToken"), QString::fromLatin1(session->csrfToken)},
                    {QStringLiteral("idleTimeoutSeconds"), static_cast<double>(IdleSeconds())}});
    response.headers.append({"Set-Cookie", SessionCookie(session->id, request.secure, false)});
    return response;
}

ConsoleResponse ConsoleApi::Logout(const ConsoleRequest& request, const Caller& caller) {
    // Reached only through a session, whose CSRF header Serve has already checked.
    sessions_.Close(caller.sessionId);
    LogLine(QStringLiteral("web console: logout from %1").arg(request.remoteAddress));
    ConsoleResponse response = JsonAnswer(QJsonObject{{QStringLiteral("loggedOut"), true}});
    response.headers.append({"Set-Cookie", SessionCookie(QByteArray(), request.secure, true)});
    return response;
}

ConsoleResponse ConsoleApi::Session(const Caller& caller) const {
    // A token caller gets its token's public record, never the secret or a CSRF token.
    if (!caller.viaSession)
        return JsonAnswer(QJsonObject{{QStringLiteral("via"), QStringLiteral("token")},
                                      {QStringLiteral("token"), TokenJson(caller.token)}});
    return JsonAnswer(
        QJsonObject{{QStringLiteral("via"), QStringLiteral("session")},
                    {QStringLiteral("csrfToken"), QString::fromLatin1(caller.csrfToken)},
                    {QStringLiteral("idleTimeoutSeconds"), static_cast<double>(IdleSeconds())}});
}

ConsoleResponse ConsoleApi::ListTokens() const {
    QJsonArray tokens;
    for (const ApiTokenInfo& token : tokens_.List()) tokens.append(TokenJson(token));
    return JsonAnswer(QJsonObject{{QStringLiteral("tokens"), tokens}});
}

ConsoleResponse ConsoleApi::MakeToken(const ConsoleRequest& request) {
    JsonFields body = JsonFields::FromBody(request.body, {QStringLiteral("name")});
    const std::optional<QString> name = body.Text(QStringLiteral("name"));
    // The name is checked only if the body parsed, and NameProblem's message then becomes the 400
    // error; Make checks it again and stores it trimmed.
    if (body.Ok()) {
        const QString problem = ApiTokens::NameProblem(*name);
        if (!problem.isEmpty()) body.Fail(problem);
    }
    if (!body.Ok()) return ErrorAnswer(400, body.Error());
    const ApiTokens::Made made = tokens_.Make(*name);
    // With the name already valid, an error here comes from the random source or the file write,
    // hence 500.
    if (!made.error.isEmpty()) return ErrorAnswer(500, made.error);
    LogLine(
        QStringLiteral("web console: API token %1 (%2) made").arg(made.info.id, made.info.name));
    QJsonObject answer = TokenJson(made.info);
    // The secret is in this answer only; the token list and the log show just the id and name.
    answer.insert(QStringLiteral("token"), QString::fromLatin1(made.token));
    return JsonAnswer(answer, 201);
}

ConsoleResponse ConsoleApi::RevokeToken(const ConsoleRequest& request) {
    QueryFields query(request, {QStringLiteral("id")});
    const std::optional<QString> id = query.Text(QStringLiteral("id"));
    // An absent or empty id is reported as missing; other query errors come from QueryFields
    // itself.
    if (query.Ok() && (!id || id->isEmpty()))
        query.Fail(QStringLiteral("parameter \"id\" is missing"));
    if (!query.Ok()) return ErrorAnswer(400, query.Error());
    switch (tokens_.Revoke(*id)) {
        case ApiTokens::Revoked::kUnknown:
            return ErrorAnswer(404, QStringLiteral("no token %1").arg(*id));
        case ApiTokens::Revoked::kNotWritten:
            return ErrorAnswer(500, QStringLiteral("the token file could not be written"));
        case ApiTokens::Revoked::kDone:
            break;
    }
    LogLine(QStringLiteral("web console: API token %1 revoked").arg(*id));
    return JsonAnswer(QJsonObject{{QStringLiteral("revoked"), *id}});
}
