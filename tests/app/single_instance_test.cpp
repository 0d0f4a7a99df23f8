/*
 * Checks how SingleInstance picks a slot and a socket path, and that a hand-off finds no running
 * copy before one has registered.
 */
#include "app/single_instance.h"

#include "common/sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, EmptyKeyTakesSlotFifteen) {
    // At the check the promotion tag is not loaded yet, so every copy uses the empty key.
    EXPECT_EQ(SingleInstance::Slot(QString()), 15);
    // A non-empty key must still land in the range 0 to 19; these two checks bound it from both
    // sides.
    EXPECT_GE(SingleInstance::Slot(QStringLiteral("宣传")), 0);
    EXPECT_LT(SingleInstance::Slot(QStringLiteral("宣传")), 20);
}

TEST(SingleInstance, CopiesStoredAsDifferentFilesDoNotMeet) {
    Sandbox box;
    const QString a = box.Write("a/tesspar", "x");
    const QString b = box.Write("b/tesspar", "x");
    QFile::link(a, box.File("link-to-a"));
    // Copies at two different paths get different sockets, while a symbolic link to a gets a's
    // socket, so the path follows the file the link leads to. Every socket sits in the given
    // folder and is named after the program and slot 15.
    const QString socketA = SingleInstance(box.Path(), a, QString()).SocketPath();
    EXPECT_NE(socketA, SingleInstance(box.Path(), b, QString()).SocketPath());
    EXPECT_EQ(socketA, SingleInstance(box.Path(), box.File("link-to-a"), QString()).SocketPath());
    EXPECT_TRUE(socketA.startsWith(box.Path() + "/tesspar-15-"));
}

TEST(SingleInstance, NoRunningCopyMeansNoHandOff) {
    Sandbox box;
    SingleInstance instance(box.Path(), box.Write("tesspar", "x"), QString());
    // With nothing registered, HandOff returns 0; only after that does Register succeed with 1.
    EXPECT_EQ(instance.HandOff(QStringLiteral("/srv/film.mkv"), 1000), 0);
    ASSERT_EQ(instance.Register(), 1);
    EXPECT_TRUE(instance.IsRegistered());
}

}  // namespace
