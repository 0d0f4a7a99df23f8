#pragma once

// One plain-text e-mail over SMTP, on libcurl (which only smtp_mail.cpp sees).

#include <QString>
#include <QStringList>

#include <chrono>
#include <stop_token>

struct SmtpSettings {
    QString url;       // smtp://host[:port] (STARTTLS when offered) or smtps://host[:port] (TLS)
    QString from;      // the sender's address
    QStringList to;    // the receivers' addresses
    QString user;      // log in when not empty
    QString password;  // never written into any text this module gives back
};

struct MailResult {
    int status = 0;  // 1 the server took the mail; 0 not (message says why)
    QString message;
};

// Sends `text` (UTF-8, any length) under the ASCII `subject`. With smtp:// and a user, the mail
// goes only over STARTTLS, so the password never crosses the network in clear, unless the
// server is on this machine (127.0.0.0/8, ::1, localhost). The whole exchange ends after
// `timeout`, or within about a second of a stop request.
MailResult SendMail(const SmtpSettings& smtp, const QString& subject, const QString& text,
                    std::chrono::milliseconds timeout, std::stop_token stop);
