#include "app/auto_publish_timer.h"

#include "common/sandbox.h"

#include <gtest/gtest.h>

namespace {

// The retry pass runs every five minutes unless tesspar.ini names whole seconds, up to a day.
TEST(AutoPublishIntervalTest, TakesSecondsFromTessparIniElseFiveMinutes) {
    const struct {
        const char* ini;
        int milliseconds;
    } cases[] = {
        {"", 300000},
        {"AutoPublishIntervalSeconds=2\n", 2000},
        {"AutoPublishIntervalSeconds=86400\n", 86400000},
        {"AutoPublishIntervalSeconds=0\n", 300000},
        {"AutoPublishIntervalSeconds=-5\n", 300000},
        {"AutoPublishIntervalSeconds=86401\n", 300000},
        {"AutoPublishIntervalSeconds=soon\n", 300000},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.Write(QStringLiteral("tesspar.ini"), c.ini);
        EXPECT_EQ(AutoPublishTimer::ConfiguredIntervalMs(), c.milliseconds) << "tesspar.ini: " << c.ini;
    }
}

}  // namespace
