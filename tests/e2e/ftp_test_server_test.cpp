// The FTP server the end-to-end tests upload through: a real pure-ftpd on loopback that writes
// uploads as another account, optionally under temporary names, and runs an upload hook. These
// tests pin down the server behaviour the program's tests rely on.
#include "common/ftp_test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSlowBytes = 200 * 1024;
constexpr int kSlowRate = 50 * 1024;

QByteArray RandomBytes(int size) {
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Processes of a group that have not ended (zombies have).
int LiveMembers(pid_t group) {
    int live = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFile stat(it.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 3 && fields[2].toInt() == group && fields[0] != "Z" &&
            fields[0] != "X")
            ++live;
    }
    return live;
}

QString WithLogin(const FtpTestServer& server, const QString& user, const QString& password) {
    QUrl url(server.Url());
    url.setUserName(user);
    url.setPassword(password);
    return url.toString(QUrl::FullyEncoded);
}

class FtpTestServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = FtpTestServer::Unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        uploadRoot = dir.filePath(QStringLiteral("watch"));
    }

    QString LocalFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("local/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        return path;
    }

    // Waits until the upload has put a file into `folder` (bytes have started to arrive).
    static bool WaitForAFile(const QString& folder, QStringList* names) {
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            *names = Names(folder);
            if (!names->isEmpty()) return true;
            QThread::msleep(10);
        }
        return false;
    }

    QTemporaryDir dir;
    QString uploadRoot;
    FtpTestServer server;
};

// Both password hashes: the fast one the tests use and the argon2id one pure-pw makes.
class FtpUploadTest : public FtpTestServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpUploadTest, UploadsLandWithTheirBytesOwnedByTheMappedAccount) {
    FtpTestServer::Options options;
    options.fastLogins = GetParam();
    ASSERT_TRUE(server.Start(uploadRoot, options)) << server.Error().toStdString();
    EXPECT_EQ(server.Url(), QStringLiteral("ftp://127.0.0.1:%1/").arg(server.Port()));

    struct Case {
        QString remoteName;
        QByteArray bytes;
    };
    // A nested name with spaces: the folders are created and the name is sent encoded.
    const Case cases[] = {{QStringLiteral("first.bin"), RandomBytes(3000)},
                          {QStringLiteral("Season 1/Episode #01.mkv"), RandomBytes(70000)}};
    // Side by side: with pure-pw's own hash every login costs the server seconds of hashing.
    std::vector<std::unique_ptr<QProcess>> uploads;
    for (const Case& item : cases) {
        QString error;
        uploads.push_back(StartUpload(server.LoginUrl(), LocalFile(item.remoteName, item.bytes),
                                      item.remoteName, 0, &error));
        ASSERT_TRUE(uploads.back()) << error.toStdString();
    }
    for (size_t i = 0; i < uploads.size(); ++i) {
        const Case& item = cases[i];
        SCOPED_TRACE(item.remoteName.toStdString());
        QString error;
        ASSERT_TRUE(FinishUpload(*uploads[i], 60000, &error)) << error.toStdString() << "\n"
                                                              << server.Log().toStdString();
        const QString landed = QDir(uploadRoot).filePath(item.remoteName);
        EXPECT_EQ(ReadFile(landed), item.bytes);
        const QFileInfo info(landed);
        EXPECT_EQ(info.ownerId(), 65534u);
        EXPECT_EQ(info.groupId(), 65534u);
    }
    EXPECT_TRUE(server.Log().contains(QStringLiteral("PUT ")));
}

INSTANTIATE_TEST_SUITE_P(Hashes, FtpUploadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FastLogins" : "PurePwHash";
                         });

// In flight, pure-ftpd -0 shows only its temporary name and renames it when the upload ends;
// without -0 the final name fills up in place. Tests of the program need both.
class FtpInFlightTest : public FtpTestServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpInFlightTest, ShowsTheNameTheModePromises) {
    const bool temporaryNames = GetParam();
    FtpTestServer::Options options;
    options.temporaryNames = temporaryNames;
    ASSERT_TRUE(server.Start(uploadRoot, options)) << server.Error().toStdString();
    const QByteArray bytes = RandomBytes(kSlowBytes);
    QString error;
    const std::unique_ptr<QProcess> upload =
        StartUpload(server.LoginUrl(), LocalFile(QStringLiteral("slow.bin"), bytes),
                    QStringLiteral("slow.bin"), kSlowRate, &error);
    ASSERT_TRUE(upload) << error.toStdString();

    QStringList inFlight;
    ASSERT_TRUE(WaitForAFile(uploadRoot, &inFlight)) << server.Log().toStdString();
    ASSERT_EQ(inFlight.size(), 1) << inFlight.join(QLatin1Char(' ')).toStdString();
    if (temporaryNames) {
        EXPECT_TRUE(FtpTestServer::IsTemporaryName(inFlight.first()))
            << inFlight.first().toStdString();
    } else {
        EXPECT_EQ(inFlight.first(), QStringLiteral("slow.bin"));
        EXPECT_LT(QFileInfo(QDir(uploadRoot).filePath(inFlight.first())).size(), kSlowBytes);
    }
    EXPECT_TRUE(upload->state() != QProcess::NotRunning && !upload->waitForFinished(0))
        << "the upload was already over when the folder was looked at";

    ASSERT_TRUE(FinishUpload(*upload, 60000, &error)) << error.toStdString();
    EXPECT_EQ(Names(uploadRoot), QStringList{QStringLiteral("slow.bin")});
    EXPECT_EQ(ReadFile(QDir(uploadRoot).filePath(QStringLiteral("slow.bin"))), bytes);
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpInFlightTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TemporaryNames" : "DirectWrites";
                         });

TEST_F(FtpTestServerTest, RefusesLoginsOtherThanItsOwnUser) {
    ASSERT_TRUE(server.Start(uploadRoot)) << server.Error().toStdString();
    const QString file = LocalFile(QStringLiteral("refused.bin"), RandomBytes(1000));
    struct Case {
        const char* what;
        QString user;
        QString password;
    };
    const Case cases[] = {
        {"wrong password", server.User(), server.Password() + QStringLiteral("x")},
        {"anonymous", QStringLiteral("anonymous"), QStringLiteral("guest@example.org")},
        {"unknown user", QStringLiteral("intruder"), server.Password()},
    };
    // Side by side: each refusal takes seconds (the password hash, then pure-ftpd's penalty).
    std::vector<std::unique_ptr<QProcess>> attempts;
    for (const Case& item : cases) {
        QString error;
        attempts.push_back(StartUpload(WithLogin(server, item.user, item.password), file,
                                       QStringLiteral("refused.bin"), 0, &error));
        ASSERT_TRUE(attempts.back()) << error.toStdString();
    }
    for (size_t i = 0; i < attempts.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        QString error;
        EXPECT_FALSE(FinishUpload(*attempts[i], 60000, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("exit code 67"))) << error.toStdString();
    }
    EXPECT_TRUE(Names(uploadRoot).isEmpty());
}

TEST_F(FtpTestServerTest, StopCutsOffAnUploadAndLeavesNoProcess) {
    ASSERT_TRUE(server.Start(uploadRoot)) << server.Error().toStdString();
    QString error;
    const std::unique_ptr<QProcess> upload = StartUpload(
        server.LoginUrl(), LocalFile(QStringLiteral("cut.bin"), RandomBytes(kSlowBytes)),
        QStringLiteral("cut.bin"), kSlowRate, &error);
    ASSERT_TRUE(upload) << error.toStdString();
    QStringList inFlight;
    ASSERT_TRUE(WaitForAFile(uploadRoot, &inFlight)) << server.Log().toStdString();
    const pid_t group = server.ProcessGroup();
    ASSERT_GT(group, 0);
    // The master and the session's own processes, which outlive a master that is only signalled.
    EXPECT_GE(LiveMembers(group), 2);

    server.Stop();
    EXPECT_EQ(LiveMembers(group), 0);
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(FinishUpload(*upload, 10000, &error));
}

TEST_F(FtpTestServerTest, UploadHookGetsTheFinalPathOfEveryEndedUploadEvenACutOne) {
    const QString record = dir.filePath(QStringLiteral("hook.txt"));
    const QString script = dir.filePath(QStringLiteral("hook.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$1\" \"$UPLOAD_SIZE\" \"$UPLOAD_VUSER\" >> '" +
            QFile::encodeName(record) + "'\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    FtpTestServer::Options options;
    options.temporaryNames = true;
    options.uploadScript = script;
    ASSERT_TRUE(server.Start(uploadRoot, options)) << server.Error().toStdString();

    // A client killed half-way closes the data connection just as a finished one does, and in
    // FTP's stream mode that is all that marks the end of a file: the server renames the part
    // it got and calls the hook for it.
    QString error;
    std::unique_ptr<QProcess> killed = StartUpload(
        server.LoginUrl(), LocalFile(QStringLiteral("killed.bin"), RandomBytes(kSlowBytes)),
        QStringLiteral("killed.bin"), kSlowRate, &error);
    ASSERT_TRUE(killed) << error.toStdString();
    QStringList inFlight;
    ASSERT_TRUE(WaitForAFile(uploadRoot, &inFlight));
    killed.reset();

    const QByteArray bytes = RandomBytes(3000);
    ASSERT_TRUE(UploadSlowly(server.LoginUrl(), LocalFile(QStringLiteral("done.bin"), bytes),
                             QStringLiteral("Season 1/done file.bin"), 0, &error))
        << error.toStdString();
    // Hooks run one at a time in upload order.
    QStringList lines;
    const QDeadlineTimer deadline(15000);
    while (lines.size() < 2 && !deadline.hasExpired()) {
        QThread::msleep(20);
        lines =
            QString::fromLocal8Bit(ReadFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString() << "\n"
                               << server.Log().toStdString();

    const QString killedPath = QDir(server.UploadRoot()).filePath(QStringLiteral("killed.bin"));
    const qint64 partial = QFileInfo(killedPath).size();
    EXPECT_LT(partial, kSlowBytes);
    EXPECT_EQ(
        lines[0].toStdString(),
        QStringLiteral("%1|%2|%3").arg(killedPath).arg(partial).arg(server.User()).toStdString());
    EXPECT_EQ(lines[1].toStdString(),
              QStringLiteral("%1|3000|%2")
                  .arg(QDir(server.UploadRoot()).filePath(QStringLiteral("Season 1/done file.bin")),
                       server.User())
                  .toStdString());
}

}  // namespace
