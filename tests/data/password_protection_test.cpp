/*
 * Tests for the password helpers. ProtectPassword turns a password into a field that starts with
 * kProtectedMarker, and UnprotectPassword turns that field back into the password. Plain values
 * without the marker pass through unchanged, and damaged or foreign fields give an empty string.
 * The fixture points the key file into each test's sandbox before the test and resets it to the
 * default (an empty path) afterwards. The tests check how the key file is created, kept, placed
 * and refused.
 */
#include "common/sandbox.h"
#include "data/password_protection.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Keeps all twelve permission bits (st_mode & 07777), so setuid, setgid or sticky bits would also
// fail a comparison with 0600. A file that cannot be stat'ed gives -1, which never equals a real
// mode.
int Mode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

class PasswordProtectionTest : public ::testing::Test {
protected:
    // The key path starts with no file behind it, so the first ProtectPassword call in a test is
    // what creates the key.
    void SetUp() override { SetPasswordKeyFile(sandbox_.File(QStringLiteral("keys/key"))); }
    // An empty path selects the default location under the user's config folder, as the XDG test
    // below relies on.
    void TearDown() override { SetPasswordKeyFile(QString()); }
    Sandbox sandbox_;
};
}  // namespace

TEST_F(PasswordProtectionTest, RoundTripWithoutTheSeparatorsOrThePlainText) {
    for (const QString& password :
         {QStringLiteral("secret"), QStringLiteral("密码:with|bars"), QString()}) {
        const QString stored = ProtectPassword(password);
        EXPECT_TRUE(stored.startsWith(kProtectedMarker)) << stored.toStdString();
        EXPECT_FALSE(stored.contains(QLatin1Char(':')) || stored.contains(QLatin1Char('|')));
        // The empty string is contained in every string, so this check only makes sense for a
        // non-empty password.
        if (!password.isEmpty()) {
            EXPECT_FALSE(stored.contains(password));
        }
        EXPECT_NE(stored, ProtectPassword(password));  // a fresh nonce each time
        EXPECT_EQ(UnprotectPassword(stored), password);
    }
}

TEST_F(PasswordProtectionTest, OldPlainTextPasswordIsTakenUnchanged) {
    EXPECT_EQ(UnprotectPassword(QStringLiteral("plain pw")), QStringLiteral("plain pw"));
    EXPECT_EQ(UnprotectPassword(QString()), QString());
}

TEST_F(PasswordProtectionTest, KeyFileIsMadeOnceWithOwnerOnlyAccessAndKept) {
    const QString stored = ProtectPassword(QStringLiteral("pw"));
    const QString keyFile = sandbox_.File(QStringLiteral("keys/key"));
    ASSERT_TRUE(QFile::exists(keyFile));
    EXPECT_EQ(Mode(keyFile), 0600);
    const QByteArray key = sandbox_.Read(keyFile);
    // The key is raw bytes, exactly 32 of them; a file of any other size is refused below.
    EXPECT_EQ(key.size(), 32);

    SetPasswordKeyFile(keyFile);  // as at the next start: read again, not replaced
    EXPECT_EQ(UnprotectPassword(stored), QStringLiteral("pw"));
    EXPECT_EQ(sandbox_.Read(keyFile), key);
}

TEST_F(PasswordProtectionTest, DefaultKeyFileLivesInTheUsersConfigFolder) {
    // isNull tells "unset" apart from "set but empty", so the variable can be restored exactly at
    // the end. EXPECT failures do not return early, so the restore always runs.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", sandbox_.File(QStringLiteral("config")).toUtf8());
    SetPasswordKeyFile(QString());
    EXPECT_FALSE(ProtectPassword(QStringLiteral("pw")).isEmpty());
    const QString folder = sandbox_.File(QStringLiteral("config/tesspar"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/key")));
    EXPECT_EQ(Mode(folder), 0700);
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(PasswordProtectionTest, DamagedOrForeignFieldsOpenToNothing) {
    const QString stored = ProtectPassword(QStringLiteral("pw"));
    QString tampered = stored;
    // Third from the end is never base64 padding, and swapping between 'A' and 'B' always changes
    // the character, so the field really is damaged.
    tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == u'A' ? u'B' : u'A';
    EXPECT_EQ(UnprotectPassword(tampered), QString());
    EXPECT_EQ(UnprotectPassword(kProtectedMarker + QStringLiteral("not base64!")), QString());
    // Well-formed base64 after the marker that still is not a valid protected field must also open
    // to empty.
    EXPECT_EQ(UnprotectPassword(kProtectedMarker + QStringLiteral("AAAA")), QString());

    // The field was protected with the first key, so it cannot be opened with a key at this other
    // path.
    SetPasswordKeyFile(sandbox_.File(QStringLiteral("other/key")));  // another user's key
    EXPECT_EQ(UnprotectPassword(stored), QString());
}

TEST_F(PasswordProtectionTest, KeyFileOfTheWrongSizeIsNeitherUsedNorReplaced) {
    const QString keyFile = sandbox_.Write(QStringLiteral("keys/key"), "short");
    // Protection fails with an empty result instead of overwriting the five-byte file.
    EXPECT_EQ(ProtectPassword(QStringLiteral("pw")), QString());
    EXPECT_EQ(sandbox_.Read(keyFile), QByteArray("short"));
}
