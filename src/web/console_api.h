#pragma once

#include "web/api_call.h"
#include "web/api_tokens.h"
#include "web/console_clock.h"
#include "web/console_host.h"
#include "web/login_throttle.h"
#include "web/session_store.h"
#include "web/console_exchange.h"
#include "web/web_password.h"

#include <QList>

#include <functional>
#include <mutex>

// The console's answers to requests, without the network: login, sessions and their CSRF tokens,
// API tokens, and the routing of /api/v1 to the endpoints (docs/api.md lists them). Handle is
// called on the server's request threads, several at a time, and never throws.
//
// A caller is a session (cookie "tesspar_session", made by POST /api/v1/login) or a script with
// an API token ("Authorization: Bearer <token>"). A session's state-changing requests (POST, PUT,
// PATCH, DELETE) must carry its CSRF token in the header X-CSRF-Token; a token needs none, since
// a browser never sends it by itself. Tokens are made, listed and revoked, and logout is done, by a
// session only. While no password is set every request is answered with how to set one.
class ConsoleApi {
public:
    static constexpr const char* kSessionCookie = "tesspar_session";

    ConsoleApi(ConsoleHost& host, ConsoleClock clock, QString passwordPath = WebPasswordPath(),
               QString tokensPath = ApiTokensPath());

    ConsoleResponse Handle(const ConsoleRequest& request);

private:
    enum class Access { kPublic, kAnyCaller, kSessionOnly };
    struct Caller {
        bool viaSession = false;
        QByteArray sessionId;
        QByteArray csrfToken;
        ApiTokenInfo token;
    };
    using Endpoint = std::function<ConsoleResponse(const ApiCall&, const Caller&)>;
    struct Route {
        QByteArray method;
        QString path;
        Access access;
        Endpoint endpoint;
        bool takesQuery = false;  // else a request with query parameters is refused
    };

    void AddRoutes();
    ConsoleResponse Serve(const ConsoleRequest& request);
    ConsoleResponse ServePage(const ConsoleRequest& request, bool passwordSet) const;
    // The caller of a request; nullopt with `refusal` set when it is nobody.
    std::optional<Caller> Identify(const ConsoleRequest& request, ConsoleResponse& refusal);
    // A changed password ends every session.
    void NoticePassword(const QByteArray& hash);

    ConsoleResponse Login(const ConsoleRequest& request);
    ConsoleResponse Logout(const ConsoleRequest& request, const Caller& caller);
    ConsoleResponse Session(const Caller& caller) const;
    ConsoleResponse ListTokens() const;
    ConsoleResponse MakeToken(const ConsoleRequest& request);
    ConsoleResponse RevokeToken(const ConsoleRequest& request);

    ConsoleHost& host_;
    WebPasswordFile password_;
    SessionStore sessions_;
    LoginThrottle throttle_;
    ApiTokens tokens_;
    std::mutex settingsLock_;
    std::mutex passwordLock_;
    QByteArray knownHash_;  // guarded by passwordLock_
    QList<Route> routes_;   // made by the constructor, then only read
};
