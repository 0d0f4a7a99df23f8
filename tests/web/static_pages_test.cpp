// The console's pages as the server hands them out: from the program's resources, with the right
// content types and the security headers, nothing outside the pages' own files, and nothing in
// them that the Content-Security-Policy (default-src 'self') would block.
#include "console_fixture.h"
#include "web/static_pages.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {
struct PageCase {
    const char* path;
    const char* contentType;
    const char* holds;  // a piece of the body
};

// Every file of the pages in the resources, read whole.
QList<std::pair<QString, QByteArray>> PageFiles() {
    (void)StaticPage(QStringLiteral("/"));  // registers the resources
    QList<std::pair<QString, QByteArray>> files;
    QDirIterator it(QStringLiteral(":/web"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) files.append({path, file.readAll()});
    }
    return files;
}
}  // namespace

TEST_F(ConsoleTest, PagesAreServedWithTheirTypesAndTheSecurityHeadersWithoutASession) {
    ConsoleClient nobody = Client();
    const PageCase cases[] = {
        {"/", "text/html; charset=utf-8", "src=\"/assets/status.js\""},
        {"/index.html", "text/html; charset=utf-8", "src=\"/assets/status.js\""},
        {"/login.html", "text/html; charset=utf-8", "type=\"password\""},
        {"/log.html", "text/html; charset=utf-8", "src=\"/assets/log.js\""},
        {"/settings.html", "text/html; charset=utf-8", "src=\"/assets/settings.js\""},
        {"/magnet-log.html", "text/html; charset=utf-8", "src=\"/assets/magnet-log.js\""},
        {"/assets/style.css", "text/css; charset=utf-8", "@media"},
        {"/assets/common.js", "text/javascript; charset=utf-8", "X-CSRF-Token"},
        {"/favicon.png", "image/png", "\x89PNG"},
    };
    for (const PageCase& page : cases) {
        const Reply reply = nobody.Get(QString::fromLatin1(page.path));
        EXPECT_EQ(reply.status, 200) << page.path;
        EXPECT_EQ(reply.Header("Content-Type"), page.contentType) << page.path;
        EXPECT_TRUE(reply.body.contains(page.holds)) << page.path;
        EXPECT_EQ(MissingSecurityHeaders(reply), QString()) << page.path;
    }
}

TEST_F(ConsoleTest, APageIsOnlyRead) {
    auto client = LoggedIn();
    const Reply posted = client->Send("POST", QStringLiteral("/settings.html"), "{}");
    EXPECT_EQ(posted.status, 405);
    EXPECT_EQ(posted.Header("Allow"), "GET, HEAD");
    EXPECT_EQ(client->Get(QStringLiteral("/assets/nothing.js")).status, 404);
}

TEST(StaticPagesTest, OnlyThePagesOwnFilesCanBeNamed) {
    ASSERT_TRUE(StaticPage(QStringLiteral("/assets/style.css")));
    // Other resources of the program, folders, and paths not in their clean form.
    const char* const refused[] = {
        "/assets",
        "/assets/",
        "/assets//style.css",
        "/assets/./style.css",
        "/../web/index.html",
        "/assets/../index.html",
        "/..",
        "/assets\\style.css",
        "index.html",
        "/dialogs/bitmap134.png",
        "/main_window/string_101.txt",
        "",
    };
    for (const char* path : refused) EXPECT_FALSE(StaticPage(QString::fromLatin1(path))) << path;
}

TEST(StaticPagesTest, NothingInThePagesNeedsAnInlineScriptStyleOrEval) {
    const QList<std::pair<QString, QByteArray>> files = PageFiles();
    ASSERT_GE(files.size(), 10);
    // Blocked by default-src 'self', or a way to put data into the page as markup.
    const QRegularExpression html(
        QStringLiteral(
            R"(<script(?![^>]*\ssrc=)[^>]*>|<style|\sstyle=|\son[a-z]+=|javascript:|https?://)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression script(QStringLiteral(
        R"(innerHTML|outerHTML|insertAdjacentHTML|document\.write|\beval\(|new Function|setAttribute\('style')"));
    for (const auto& [path, bytes] : files) {
        const QString text = QString::fromUtf8(bytes);
        if (path.endsWith(QLatin1String(".html")))
            EXPECT_FALSE(html.match(text).hasMatch())
                << path.toStdString() << ": " << html.match(text).captured().toStdString();
        if (path.endsWith(QLatin1String(".js")))
            EXPECT_FALSE(script.match(text).hasMatch())
                << path.toStdString() << ": " << script.match(text).captured().toStdString();
    }
}
