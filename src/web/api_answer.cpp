/*
 * Builds the console's HTTP responses: JSON bodies serialised compactly with a JSON content type,
 * errors as a one-field object through JsonAnswer, and small HTML pages.
 */
#include "web/api_answer.h"

#include <QJsonDocument>

ConsoleResponse JsonAnswer(const QJsonObject& object, int status) {
    ConsoleResponse response;
    response.status = status;
    response.contentType = "application/json; charset=utf-8";
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

ConsoleResponse ErrorAnswer(int status, const QString& message) {
    return JsonAnswer(QJsonObject{{QStringLiteral("error"), message}}, status);
}

// Both %1 markers take the title, so it is both the window title and the heading; paragraphs is
// inserted as given, so it must already be HTML.
ConsoleResponse HtmlAnswer(int status, const QString& title, const QString& paragraphs) {
    ConsoleResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    // The texts are the console's own; nothing a client sent is put into a page.
    response.body = QStringLiteral(
                        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                        "<title>%1</title></head>\n<body><h1>%1</h1>\n%2\n</body></html>\n")
                        .arg(title, paragraphs)
                        .toUtf8();
    return response;
}
