#include "publish_test_support.h"

#include "data/database.h"
#include "data/table_names.h"
#include "config/post_settings.h"
#include "support/log_writer.h"
#include "support/text_file_reader.h"

QByteArray SmallTorrent(const QByteArray& name, qint64 length) {
    const qint64 pieceLength = 16384;
    const qint64 pieces = std::max<qint64>(1, (length + pieceLength - 1) / pieceLength);
    return "d4:infod6:lengthi" + QByteArray::number(length) + "e4:name" +
           QByteArray::number(name.size()) + ':' + name + "12:piece lengthi" +
           QByteArray::number(pieceLength) + "e6:pieces" + QByteArray::number(pieces * 20) + ':' +
           QByteArray(pieces * 20, 'h') + "ee";
}

void PublishTest::SetUp() {
    FreshRun();
    sandbox_.Write(QStringLiteral("needlog.ini"), "");
    ASSERT_EQ(OpenLogFiles(), 1);
}

void PublishTest::TearDown() {
    server_.Stop();
    CloseLogFiles();
    CloseDatabase();
}

void PublishTest::FreshRun() {
    publisher_ = std::make_unique<Publisher>(options_, latest_);
    publisher_->SetTuning({std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                           std::chrono::milliseconds(0), server_.Port()});
}

void PublishTest::OpenTestDatabase() { ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1); }

TextRowList PublishTest::PostLogRows() const {
    return SelectRows(QStringLiteral("select * from [PostLog] order by [文件路径], [网站]"));
}

QStringList PublishTest::LogLines() const {
    TextFileReader file(1);
    if (!file.Open(sandbox_.File(QStringLiteral("magnet.log")), TextFileReader::modeRead))
        return {QStringLiteral("<magnet.log not opened>")};
    QStringList lines;
    QString line;
    while (file.ReadString(line)) lines.append(line);
    return lines;
}

void PublishTest::WriteSettings(const QByteArray& ini) const {
    sandbox_.Write(QStringLiteral("tesspar.ini"), ini);
}

SiteRecord PublishTest::Site(const QString& domain, int siteType, const QString& account,
                          const QString& password) {
    return SiteRecord{account, password, domain, siteType, 7};
}

QStringList PublishTest::Targets(const QList<TestRequest>& requests) {
    QStringList targets;
    for (const TestRequest& request : requests) targets.append(QString::fromUtf8(request.target));
    return targets;
}

::testing::AssertionResult HasInOrder(const QStringList& lines, const QStringList& wanted) {
    qsizetype from = 0;
    for (const QString& line : wanted) {
        const qsizetype at = lines.indexOf(line, from);
        if (at < 0)
            return ::testing::AssertionFailure()
                   << "missing \"" << line.toStdString() << "\" after line " << from << " in:\n"
                   << lines.join(QLatin1Char('\n')).toStdString();
        from = at + 1;
    }
    return ::testing::AssertionSuccess();
}
