#include "database_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class DataConcurrency : public DatabaseTest {};

// Publishing threads record their results while passes read the log: the one database lock keeps
// every operation whole, so no write is lost, none fails and no read sees a torn row.
TEST_F(DataConcurrency, WritersAndReadersOnManyThreadsLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kRows = 40;
    std::atomic<bool> writing{true};
    std::atomic<int> failedWrites{0};
    std::atomic<int> tornRows{0};
    std::thread reader([&] {
        while (writing) {
            const TextRowList rows =
                SelectRows(QStringLiteral("select * from [PostLog] where [已发布]='0'"));
            for (const TextRow& row : rows)
                if (row.size() != 6) ++tornRows;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRows; ++i) {
                const FieldPairList keys = {{"文件路径", QStringLiteral("/r/%1/%2").arg(w).arg(i)},
                                            {"网站", "x.org"}};
                // Insert at 0, then the retry's update to 1, as a release's life goes.
                for (const char* published : {"0", "1"})
                    if (SaveRecord(keys + FieldPairList{{"已发布", published}}, kPostLogTable,
                                   &keys, 0) != 1)
                        ++failedWrites;
            }
        });
    for (std::thread& writer : writers) writer.join();
    writing = false;
    reader.join();

    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(tornRows, 0);
    EXPECT_EQ(messages_.Count(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select * from [PostLog]")).size(), kWriters * kRows);
    EXPECT_EQ(Rows(QStringLiteral("select * from [PostLog] where [已发布]='1'")).size(),
              kWriters * kRows);
}

}  // namespace
