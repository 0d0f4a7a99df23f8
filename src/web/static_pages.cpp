/*
 * Answers GET paths from the Qt resources compiled in under ":/web". StaticPage registers those
 * resources on its first call, refuses any path not already in clean form, maps "/" to index.html
 * and returns the file's bytes. The content type is chosen by file suffix.
 */
#include "web/static_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Q_INIT_RESOURCE must be used outside any namespace. The resources are compiled into the static
// library tesspar_web; naming their initialiser makes the linker keep them.
static void InitialisePageResources() { Q_INIT_RESOURCE(web_pages); }

namespace {
const QString kRoot = QStringLiteral(":/web");

QByteArray ContentType(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("html")) return "text/html; charset=utf-8";
    if (suffix == QLatin1String("css")) return "text/css; charset=utf-8";
    if (suffix == QLatin1String("js")) return "text/javascript; charset=utf-8";
    if (suffix == QLatin1String("png")) return "image/png";
    if (suffix == QLatin1String("svg")) return "image/svg+xml";
    return "application/octet-stream";
}

bool IsCleanPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) return false;
    // "/a/../b" fails here; "//x" and "/./x" pass this check but fail the next line, because
    // cleanPath rewrites them.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return false;
    return QDir::cleanPath(path) == path;
}
}  // namespace

std::optional<ConsoleResponse> StaticPage(const QString& path) {
    // A function-local static is initialised once, and thread-safely, so the resources are
    // registered exactly once.
    static const bool initialised = (InitialisePageResources(), true);
    (void)initialised;
    if (!IsCleanPath(path)) return std::nullopt;
    const QString file =
        kRoot + (path == QLatin1String("/") ? QStringLiteral("/index.html") : path);
    // Rejects paths naming a resource directory rather than a file.
    if (!QFileInfo(file).isFile()) return std::nullopt;
    QFile resource(file);
    if (!resource.open(QIODevice::ReadOnly)) return std::nullopt;
    ConsoleResponse response;
    response.contentType = ContentType(file);
    response.body = resource.readAll();
    return response;
}
