#pragma once

#include "web/console_clock.h"
#include "web/console_host.h"
#include "web/web_console_settings.h"

#include <QString>

#include <memory>

// The web console's HTTP(S) server: it listens where the settings say and answers with
// ConsoleApi on threads of its own (a listener and a small pool of request threads), which Stop
// (and the destructor) stops and joins. Every answer carries a Content-Security-Policy of
// default-src 'self', X-Frame-Options DENY, X-Content-Type-Options nosniff and Cache-Control
// no-store; request bodies over 1 MiB are refused with 413 before they are read.
//
// The program makes one after start-up and keeps it for the run:
//   const WebConsoleSettingsRead read = ReadWebConsoleSettings(headless);
//   if (!read.error.isEmpty()) { log and print read.error }
//   else { console = std::make_unique<WebConsole>(host, read.settings);
//          const QString error = console->Start(); if (!error.isEmpty()) { log and print it } }
class WebConsole {
public:
    static constexpr qsizetype kLargestBody = 1024 * 1024;

    WebConsole(ConsoleHost& host, const WebConsoleSettings& settings,
               ConsoleClock clock = SteadyClock());
    ~WebConsole();
    WebConsole(const WebConsole&) = delete;
    WebConsole& operator=(const WebConsole&) = delete;

    // Starts listening. An empty text when it listens, or when the settings leave the console
    // off (IsListening then says false); else why it could not start, a line for the caller to
    // log and print on standard error. Nothing is listening after a failure.
    QString Start();
    // Idempotent.
    void Stop();

    bool IsListening() const;
    int Port() const;     // the port listened on (the one chosen when the settings say 0)
    QString Url() const;  // e.g. "https://127.0.0.1:8890/"

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
