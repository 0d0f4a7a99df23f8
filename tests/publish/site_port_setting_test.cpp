#include "publish/publish_settings.h"

#include "common/sandbox.h"

#include <gtest/gtest.h>

namespace {

// Only a whole port number moves the sites off port 80; anything else keeps them there.
TEST(SitePortSettingTest, TakesAPortFromTessparIniElseEighty) {
    const struct {
        const char* ini;
        int port;
    } cases[] = {
        {"", 80},
        {"SitePort=8080\n", 8080},
        {"SitePort= 65535 \n", 65535},
        {"SitePort=0\n", 80},
        {"SitePort=65536\n", 80},
        {"SitePort=-1\n", 80},
        {"SitePort=http\n", 80},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.Write(QStringLiteral("tesspar.ini"), c.ini);
        EXPECT_EQ(ReadSitePort(), c.port) << "tesspar.ini: " << c.ini;
    }
}

}  // namespace
