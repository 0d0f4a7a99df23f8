#include "console_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

// The suite's name puts it among the tests scripts/test.sh --tsan runs under ThreadSanitizer.
class WebConsoleConcurrency : public ConsoleTest {};

// Many clients at once, each on a thread of its own: logins, reads and changes all answered.
TEST_F(WebConsoleConcurrency, ManyClientsAtOnceAreAllAnswered) {
    constexpr int kClients = 8;
    constexpr int kRequests = 10;
    for (int i = 0; i < 50; ++i)
        AddPostLogRow("/t/x.torrent", QStringLiteral("/c/%1").arg(i), "0", "1", "a.example");
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            ConsoleClient client(BaseUrl());
            if (client.Login(kTestPassword).status != 200) ++failures;
            for (int r = 0; r < kRequests; ++r) {
                const Reply reply =
                    r % 3 == 0   ? client.Put(QStringLiteral("/api/v1/settings/options"),
                                              {{"publishInterval", c * kRequests + r}})
                    : r % 3 == 1 ? client.Get(QStringLiteral("/api/v1/log?limit=20"))
                                 : client.Get(QStringLiteral("/api/v1/status"));
                if (reply.status != 200) ++failures;
            }
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(host_.SettingsChangedCount(), kClients * 4);
}
