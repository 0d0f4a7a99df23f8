#pragma once

#include "web/console_exchange.h"

#include <QJsonObject>
#include <QString>

// The console's answers. An API answer is one JSON object; an error's object is
// {"error": "<what was wrong>"}.
ConsoleResponse JsonAnswer(const QJsonObject& object, int status = 200);
ConsoleResponse ErrorAnswer(int status, const QString& message);
ConsoleResponse HtmlAnswer(int status, const QString& title, const QString& paragraphs);
