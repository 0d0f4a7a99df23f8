#pragma once

#include "web/web_exchange.h"

#include <QJsonObject>
#include <QString>

// The console's answers. An API answer is one JSON object; an error's object is
// {"error": "<what was wrong>"}.
WebResponse JsonAnswer(const QJsonObject& object, int status = 200);
WebResponse ErrorAnswer(int status, const QString& message);
WebResponse HtmlAnswer(int status, const QString& title, const QString& paragraphs);
