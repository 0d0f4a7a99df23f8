#pragma once

// Pieces shared by the multipart requests of the site types. Each site type names its own fixed
// boundary in the header; every part of the body begins with the delimiter line, two dashes more
// than the boundary. The bodies end with a delimiter line and no closing "--", as the sites take
// them.

#include <QString>

struct SiteAttempt;

// The Content-Type header line of a multipart request with `boundary`.
QString MultipartContentType(const QString& boundary);

// The delimiter line of `boundary` ("--" + boundary) followed by the part's head:
// "\r\nContent-Disposition: form-data; name=\"NAME\"\r\n\r\n".
QString FormDataPart(const QString& boundary, const QString& name);

// A file name as it may stand between the quotes of a filename parameter. A double quote, CR or
// LF in it would end the parameter or start a header of its own: they are sent as %22, %0D and
// %0A, the way browsers send them. Every other character is kept.
QString QuotedFileName(const QString& name);

// Appends a part built as text in the code page to the attempt's body: the text is converted to
// the code page (characters it lacks are lost) and, for a UTF-8 site, from there to UTF-8.
void AppendCodePagePart(SiteAttempt& attempt, const QString& text);

// Whether the request built in the attempt's body did not fit into it; then it must not be sent:
// logs "请求过大，未发送：" with the .torrent's path and returns true.
bool RequestTooLarge(const SiteAttempt& attempt);
