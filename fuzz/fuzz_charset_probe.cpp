// A site's answer to the charset probe, taken whole (status line, headers and body) through the
// real exchange on a loopback connection: libcurl reads it, the exchange keeps the body and the
// Location header, and the probe decides between a GB and a UTF-8 site.

#include "fuzz_targets.h"

#include "loopback_answer_server.h"
#include "publish/site_attempt.h"
#include "publish/site_charset.h"

namespace {
const QString kDomain = QStringLiteral("127.0.0.1");

bool DeclaresGb(QByteArrayView body) {
    static const QByteArray marker("charset=gb");
    for (qsizetype i = 0; i + marker.size() <= body.size(); ++i)
        if (qstrnicmp(body.data() + i, marker.constData(), marker.size()) == 0) return true;
    return false;
}
}  // namespace

int FuzzCharsetProbe(const uint8_t* data, size_t size) {
    // One server for the run; its thread is joined when the program ends.
    static LoopbackAnswerServer server;
    FUZZ_CHECK(server.Port() > 0);
    server.SetAnswer(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    SiteRegistry sites;  // a fresh run: no domain probed yet

    SiteAttempt attempt;
    attempt.sites = &sites;
    attempt.site.domain = kDomain;
    attempt.host = kDomain;
    attempt.port = server.Port();
    // Short waits: the server always closes after its answer, so only a broken client would wait.
    attempt.session = std::make_unique<HttpSession>(
        HttpTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)});
    attempt.connection = OpenHttpConnection(*attempt.session, attempt.host, attempt.port);
    FUZZ_CHECK(attempt.connection != nullptr);
    attempt.headers = kFormHeaders;

    const int result = ProbeSiteCharset(attempt, QStringLiteral("/logging.php?action=login"));
    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(attempt.answer.Length() <= AnswerBuffer::kCapacity);
    if (result == 1) {
        // The mode is the body's own declaration, and it is kept for the domain.
        const int expected = DeclaresGb(attempt.answer.Bytes()) ? kCharsetGb : kCharsetUtf8;
        FUZZ_CHECK(attempt.charsetMode == expected);
        FUZZ_CHECK(sites.CharsetMode(kDomain) == expected);
    } else {
        FUZZ_CHECK(sites.CharsetMode(kDomain) == kCharsetUnknown);
    }
    return 0;
}
