#include "app/release_engine.h"

#include "common/sandbox.h"

#include <gtest/gtest.h>

namespace {

// The retry pass runs every five minutes unless tesspar.ini names whole seconds, up to a day.
TEST(EngineSettingsTest, TakesSecondsFromTessparIniElseFiveMinutes) {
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
        EXPECT_EQ(ConfiguredRetryInterval().count(), c.milliseconds) << "tesspar.ini: " << c.ini;
    }
}

// An upload that is not complete is looked at again every minute unless tesspar.ini names whole
// seconds, 1 up to a day; none at all would make the wait a busy loop.
TEST(EngineSettingsTest, ReadinessPauseFromTessparIniElseAMinute) {
    const struct {
        const char* ini;
        int milliseconds;
    } cases[] = {
        {"", 60000},
        {"ReadinessPauseSeconds=1\n", 1000},
        {"ReadinessPauseSeconds=86400\n", 86400000},
        {"ReadinessPauseSeconds=0\n", 60000},
        {"ReadinessPauseSeconds=86401\n", 60000},
        {"ReadinessPauseSeconds=later\n", 60000},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.Write(QStringLiteral("tesspar.ini"), c.ini);
        EXPECT_EQ(ConfiguredReadinessPause().count(), c.milliseconds) << "tesspar.ini: " << c.ini;
    }
}

// The pool has four workers unless tesspar.ini names 1 to 64.
TEST(EngineSettingsTest, WorkerCountFromTessparIniElseFour) {
    const struct {
        const char* ini;
        int workers;
    } cases[] = {
        {"", 4}, {"Workers=1\n", 1}, {"Workers=64\n", 64}, {"Workers=0\n", 4},
        {"Workers=65\n", 4}, {"Workers=many\n", 4},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.Write(QStringLiteral("tesspar.ini"), c.ini);
        EXPECT_EQ(ConfiguredWorkerCount(), c.workers) << "tesspar.ini: " << c.ini;
    }
}

}  // namespace
