#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests of the window-free layers run with a core application, so event loops, local sockets and
// timers work as they do in the headless program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
