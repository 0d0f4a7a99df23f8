#pragma once

#include "publish/smtp_mail.h"

#include <QString>
#include <QStringList>

// The [Notify] section of tesspar.ini in the program folder: where events are sent.
struct NotifyConfig {
    int status = 1;   // 1 every value is usable; 0 some are not (message), and those are left out
    QString message;  // every unusable value, one per line; never a password or a webhook's path
    QStringList webhooks;  // each receives a JSON document per message
    QStringList ntfy;      // each receives the text, with Title and Priority headers
    QStringList gotify;    // each receives the form fields title, message and priority
    bool mail = false;     // smtp is set and usable
    SmtpSettings smtp;

    bool Empty() const { return webhooks.isEmpty() && ntfy.isEmpty() && gotify.isEmpty() && !mail; }
};

// Reads [Notify]: any number of Webhook=, Ntfy= and Gotify= lines (http:// or https:// addresses;
// a Gotify address is its /message address with the application's token), and the
// e-mail settings SmtpUrl (smtp:// or smtps://), SmtpFrom, SmtpTo (comma-separated), SmtpUser and
// SmtpPasswordFile (refused when its group or others may read it).
NotifyConfig ReadNotifyConfig();
