#include "web/web_console.h"

#include "support/log_writer.h"
#include "support/system_error_text.h"
#include "web/api_answer.h"
#include "web/console_api.h"

#include <QFile>
#include <QHostAddress>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>
#include <sys/socket.h>
#include <thread>

namespace {
// Enough for a browser's six connections and a few scripts; a request waits for a free thread.
constexpr int kRequestThreads = 8;
// An idle kept-alive connection holds a request thread, and Stop waits for it: kept short.
constexpr time_t kKeepAliveSeconds = 2;
constexpr time_t kReadSeconds = 10;
constexpr int kStartWaitMs = 5000;

const httplib::Headers kEveryAnswer = {
    {"Content-Security-Policy", "default-src 'self'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
};

QString ListenAddress(const QString& bind) {
    return bind.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("127.0.0.1")
               : bind;
}

// The request threads: started as connections arrive, up to kRequestThreads, and kept until the
// server stops, so a console nobody opens costs no thread beside its listener.
class RequestThreads final : public httplib::TaskQueue {
public:
    explicit RequestThreads(size_t most) : most_(most) {}
    ~RequestThreads() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(lock_);
            jobs_.push_back(std::move(job));
            if (idle_ < jobs_.size() && threads_.size() < most_) {
                try {
                    threads_.emplace_back([this] { Run(); });
                } catch (const std::system_error&) {
                    // The threads already there take the connection in turn.
                }
            }
        }
        ready_.notify_one();
    }

    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(lock_);
            stopping_ = true;
            threads.swap(threads_);
        }
        ready_.notify_all();
        for (std::thread& thread : threads) thread.join();
    }

private:
    void Run() {
        std::unique_lock lock(lock_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, and every connection taken has been served
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const size_t most_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;  // guarded by lock_
    std::vector<std::thread> threads_;         // guarded by lock_
    size_t idle_ = 0;                          // guarded by lock_
    bool stopping_ = false;                    // guarded by lock_
};

QString UnreadableFile(const QString& what, const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return QString();
    return QStringLiteral("web console: cannot read %1 %2: %3").arg(what, path, file.errorString());
}
}  // namespace

struct WebConsole::Impl {
    Impl(ConsoleHost& host, const WebConsoleSettings& s, ConsoleClock clock)
        : settings(s), api(host, std::move(clock)) {}

    void Serve(const httplib::Request& request, httplib::Response& response);
    QString MakeServer();

    WebConsoleSettings settings;
    ConsoleApi api;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;  // runs the server's accept loop, which owns the request threads
    std::atomic<bool> listenerDone{false};
    int port = 0;
};

void WebConsole::Impl::Serve(const httplib::Request& request, httplib::Response& response) {
    ConsoleRequest in;
    in.method = QByteArray::fromStdString(request.method);
    in.path = QString::fromStdString(request.path);
    // The query of the URL alone: the library also reads the fields of a body sent as
    // application/x-www-form-urlencoded into `params`, and `curl -d '{...}'` sends JSON so.
    httplib::Params query;
    if (const size_t mark = request.target.find('?'); mark != std::string::npos)
        httplib::detail::parse_query_text(request.target.substr(mark + 1), query);
    for (const auto& [name, value] : query)
        in.query.append({QString::fromStdString(name), QString::fromStdString(value)});
    in.body = QByteArray::fromStdString(request.body);
    in.remoteAddress = QString::fromStdString(request.remote_addr);
    in.authorization = QByteArray::fromStdString(request.get_header_value("Authorization"));
    in.cookie = QByteArray::fromStdString(request.get_header_value("Cookie"));
    in.csrfToken = QByteArray::fromStdString(request.get_header_value("X-CSRF-Token"));
    in.secure = settings.UsesTls();

    const ConsoleResponse out = api.Handle(in);
    response.status = out.status;
    for (const auto& [name, value] : out.headers)
        response.set_header(name.toStdString(), value.toStdString());
    response.set_content(out.body.toStdString(), out.contentType.toStdString());
}

QString WebConsole::Impl::MakeServer() {
    if (!settings.UsesTls()) {
        server = std::make_unique<httplib::Server>();
        return QString();
    }
    for (const auto& [what, path] : {std::pair{QStringLiteral("certificate"), settings.certificate},
                                     std::pair{QStringLiteral("key"), settings.key}}) {
        const QString problem = UnreadableFile(what, path);
        if (!problem.isEmpty()) return problem;
    }
    auto tls =
        std::make_unique<httplib::SSLServer>(QFile::encodeName(settings.certificate).constData(),
                                             QFile::encodeName(settings.key).constData());
    if (!tls->is_valid())
        return QStringLiteral(
                   "web console: the certificate %1 and key %2 do not make a usable "
                   "TLS setup (PEM files of one key pair are needed)")
            .arg(settings.certificate, settings.key);
    SSL_CTX_set_min_proto_version(tls->ssl_context(), TLS1_2_VERSION);
    server = std::move(tls);
    return QString();
}

WebConsole::WebConsole(ConsoleHost& host, const WebConsoleSettings& settings, ConsoleClock clock)
    : impl_(std::make_unique<Impl>(host, settings, std::move(clock))) {}

WebConsole::~WebConsole() { Stop(); }

QString WebConsole::Start() {
    Impl& impl = *impl_;
    if (!impl.settings.enabled || impl.listener.joinable()) return QString();
    const QString problem = WebConsoleSettingsProblem(impl.settings);
    if (!problem.isEmpty()) return problem;
    const QString made = impl.MakeServer();
    if (!made.isEmpty()) return made;

    httplib::Server& server = *impl.server;
    server.new_task_queue = [] { return new RequestThreads(kRequestThreads); };
    server.set_default_headers(kEveryAnswer);
    server.set_payload_max_length(static_cast<size_t>(kLargestBody));
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    // The headers and the body go out in separate writes; Nagle would hold the second back.
    server.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second program bind the
    // same port and take part of the connections; only SO_REUSEADDR is kept (a restart can bind
    // at once while old connections linger in TIME_WAIT).
    server.set_socket_options([](int socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    server.set_read_timeout(kReadSeconds);
    const auto serve = [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.Serve(request, response);
    };
    for (const auto add : {&httplib::Server::Get, &httplib::Server::Delete})
        (server.*add)(".*", serve);
    server.Post(".*", httplib::Server::Handler(serve));
    server.Put(".*", httplib::Server::Handler(serve));
    server.Patch(".*", httplib::Server::Handler(serve));
    server.Options(".*", serve);
    // Answers the server makes itself (a body too large, a request it cannot parse) get a JSON
    // body too; the console's own answers already have one.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                     httplib::Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const ConsoleResponse answer = ErrorAnswer(
            response.status,
            response.status == 413
                ? QStringLiteral("the request body is larger than 1 MiB")
                : QStringLiteral("the request could not be read (HTTP %1)").arg(response.status));
        response.set_content(answer.body.toStdString(), answer.contentType.toStdString());
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            const ConsoleResponse answer = ErrorAnswer(500, QStringLiteral("internal error"));
            response.status = 500;
            response.set_content(answer.body.toStdString(), answer.contentType.toStdString());
        });

    const std::string address = ListenAddress(impl.settings.bind).toStdString();
    errno = 0;
    const bool bound = impl.settings.port == 0
                           ? (impl.port = server.bind_to_any_port(address)) > 0
                           : server.bind_to_port(address, impl.port = impl.settings.port);
    if (!bound) {
        const int error = errno;
        impl.server.reset();
        return QStringLiteral("web console: cannot listen on %1 port %2: %3")
            .arg(impl.settings.bind)
            .arg(impl.settings.port)
            .arg(error != 0 ? SystemErrorText(error) : QStringLiteral("the address is not usable"));
    }
    impl.listenerDone = false;
    impl.listener = std::thread([&impl] {
        impl.server->listen_after_bind();
        impl.listenerDone = true;
    });
    // Stop can end the accept loop only once it runs.
    for (int waited = 0; !server.is_running() && !impl.listenerDone && waited < kStartWaitMs;
         ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server.is_running()) {
        Stop();
        return QStringLiteral("web console: the server did not start on %1").arg(Url());
    }
    LogLine(QStringLiteral("web console: listening on %1").arg(Url()));
    return QString();
}

void WebConsole::Stop() {
    Impl& impl = *impl_;
    if (!impl.listener.joinable()) return;
    // stop() acts on a running accept loop only, and once: wait until it runs (or has ended).
    // The loop then shuts its request threads down and joins them.
    while (!impl.listenerDone && !impl.server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!impl.listenerDone) impl.server->stop();
    impl.listener.join();
    impl.server.reset();
    LogLine(QStringLiteral("web console: stopped"));
}

bool WebConsole::IsListening() const { return impl_->server && impl_->server->is_running(); }

int WebConsole::Port() const { return impl_->port; }

QString WebConsole::Url() const {
    QString host = ListenAddress(impl_->settings.bind);
    if (QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("%1://%2:%3/")
        .arg(impl_->settings.UsesTls() ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(impl_->port);
}
