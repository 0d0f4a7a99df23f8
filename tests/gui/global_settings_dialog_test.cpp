/*
 * Drives GlobalSettingsDialog through its controls, found by control id, against the fixture's
 * sandbox database. The dialog opens with the settings held in config, adds and deletes site
 * records, and writes them on submit. A site record is the colon-separated domain, account,
 * password, type and board. The combo box shows records with the password masked, while
 * SiteRecords returns the stored form. Submit writes one row to the global settings table, joins
 * list fields with "|", protects passwords, shows a message and closes the dialog; cancel writes
 * nothing.
 */
#include "gui/dialogs/global_settings_dialog.h"

#include "dialog_fixture.h"
#include "support/code_page.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class GlobalSettingsDialogTest : public DialogFixture {
protected:
    // Fills the five site fields (domain 1013, account 1011, password 1012, type 1014, board 1018)
    // and presses the add button 1016; the dialog then either adds the record or shows an error
    // message.
    void AddSite(GlobalSettingsDialog& dlg, const QString& domain, const QString& account,
                 const QString& password, const QString& type, const QString& board) {
        Find<QLineEdit>(&dlg, 1013)->setText(domain);
        Find<QLineEdit>(&dlg, 1011)->setText(account);
        Find<QLineEdit>(&dlg, 1012)->setText(password);
        Find<QLineEdit>(&dlg, 1014)->setText(type);
        Find<QLineEdit>(&dlg, 1018)->setText(board);
        Find<QPushButton>(&dlg, 1016)->click();
    }
    // Splits a stored record into its fields; the counts of five checked below rely on a protected
    // password holding no colon.
    static QStringList Fields(const QString& record) { return record.split(QLatin1Char(':')); }
};

}  // namespace

TEST_F(GlobalSettingsDialogTest, OpensWithTheSettingsLoadedAtStart) {
    config.torrentDir = QStringLiteral("/t");
    config.copyToDir = QStringLiteral("/b");
    config.promoDir = QStringLiteral("/p");
    config.trackers = {"http://a/announce", "http://b/announce"};
    // The first node name goes in as code-page bytes and must come out as readable text in the
    // node list, joined to its port with a colon.
    config.dhtNodes = {{ToCodePage(QStringLiteral("router.example")), 6881}, {"h", 0}};
    config.triggerTypes = {".rar", ".mkv"};
    // One password is already protected and one is plain. Both show as six stars, and SiteRecords
    // still returns the records exactly as given.
    config.siteRecords = {"a.example:me:~pw~AAAA:2:7", "b.example:you:plain:3:0"};
    GlobalSettingsDialog dlg(Context());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("全局设置"));
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1002)->text(), QStringLiteral("/t"));
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1003)->text(), QStringLiteral("/b"));
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1008)->text(), QStringLiteral("/p"));
    EXPECT_EQ(Find<QPlainTextEdit>(&dlg, 1006)->toPlainText(),
              QStringLiteral("http://a/announce\nhttp://b/announce"));
    EXPECT_EQ(Find<QPlainTextEdit>(&dlg, 1007)->toPlainText(), QStringLiteral("router.example:6881\nh:0"));
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1010)->text(), QStringLiteral(".rar|.mkv"));
    auto* sites = Find<QComboBox>(&dlg, 1015);
    ASSERT_EQ(sites->count(), 2);
    EXPECT_EQ(sites->currentIndex(), 0);
    EXPECT_EQ(sites->itemText(0), QStringLiteral("a.example:me:******:2:7"));
    EXPECT_EQ(sites->itemText(1), QStringLiteral("b.example:you:******:3:0"));
    EXPECT_EQ(dlg.SiteRecords(), config.siteRecords);
    EXPECT_EQ(Find<QLineEdit>(&dlg, 1012)->echoMode(), QLineEdit::Password);
}

TEST_F(GlobalSettingsDialogTest, AddSiteRefusesEmptyDuplicateAndSplittingFields) {
    GlobalSettingsDialog dlg(Context());
    dlg.show();
    AddSite(dlg, "bt.Example.com", "me", "secret", "2", "");
    struct Case {
        const char* domain;
        const char* account;
        const char* message;
    };
    // Each case must be refused with exactly one error message: a domain that is blank after
    // trimming; a domain counted as already present though it is only a prefix in another case; a
    // colon or pipe in the account or domain.
    const Case cases[] = {
        {"   ", "me", "网址不能为空"},
        {"BT.example", "me", "该网址已经存在，禁止重复添加！"},  // a prefix, other case
        {"c.example", "a:b", "网站信息中不能包含“:”或“|”字符！"},
        {"c.example|d", "me", "网站信息中不能包含“:”或“|”字符！"},
        {"c.example:8080", "me", "网站信息中不能包含“:”或“|”字符！"},
    };
    for (const Case& c : cases) {
        const int before = messages.Count();
        // Password "pw", type 3 and board 1 are all valid, so only the domain or account decides
        // the refusal.
        AddSite(dlg, QString::fromUtf8(c.domain), QString::fromUtf8(c.account), "pw", "3", "1");
        ASSERT_EQ(messages.Count(), before + 1) << c.domain;
        EXPECT_EQ(messages.All().at(before).text, QString::fromUtf8(c.message)) << c.domain;
        EXPECT_EQ(messages.All().at(before).caption, QStringLiteral("错误"));
    }
    ASSERT_EQ(dlg.SiteRecords().size(), 1);
    const int refused = messages.Count();

    // "http://" before the domain is dropped by the reader, so it is no splitting colon.
    AddSite(dlg, "http://c.example", "me", "a:b|c", "3", " ");
    ASSERT_EQ(dlg.SiteRecords().size(), 2);
    EXPECT_EQ(messages.Count(), refused);
    auto* sites = Find<QComboBox>(&dlg, 1015);
    EXPECT_EQ(sites->currentIndex(), 1);
    EXPECT_EQ(sites->currentText(), QStringLiteral("c.example:me:******:3:0"));
    const QStringList fields = Fields(dlg.SiteRecords().at(1).mid(7));
    ASSERT_EQ(fields.size(), 5) << "a password with both separators is protected, not split";
    EXPECT_EQ(UnprotectPassword(fields.at(2)), QStringLiteral("a:b|c"));
    EXPECT_EQ(fields.at(4), QStringLiteral("0")) << "an empty board id is 0";
}

TEST_F(GlobalSettingsDialogTest, DeleteSiteRemovesTheSelectedEntry) {
    config.siteRecords = {"a.example:me:x:2:0", "b.example:me:x:2:0", "c.example:me:x:2:0"};
    GlobalSettingsDialog dlg(Context());
    dlg.show();
    // Deleting the middle entry leaves the selection on the first entry, not on the entry that
    // followed it.
    Find<QComboBox>(&dlg, 1015)->setCurrentIndex(1);
    Find<QPushButton>(&dlg, 1017)->click();
    EXPECT_EQ(dlg.SiteRecords(), (QStringList{"a.example:me:x:2:0", "c.example:me:x:2:0"}));
    EXPECT_EQ(Find<QComboBox>(&dlg, 1015)->currentIndex(), 0);
}

TEST_F(GlobalSettingsDialogTest, SubmitStoresOneRowWithJoinedListsAndProtectedPasswords) {
    config.siteRecords = {"old.example:me:plain:2:0"};
    // Each round builds a new dialog from the same config, which submitting leaves as it was, so
    // round 1 starts again from the single old site.
    for (int round = 0; round < 2; ++round) {
        GlobalSettingsDialog dlg(Context());
        dlg.show();
        Find<QLineEdit>(&dlg, 1002)->setText(QStringLiteral("/t%1").arg(round));
        // Trackers split by CRLF and LF, with empty lines at the end, must come out as one
        // "|"-joined line without empties, both in the edit after submit and in the table.
        Find<QPlainTextEdit>(&dlg, 1006)->setPlainText("http://a/announce\r\nhttp://b/announce\n\n");
        // A node without a port is kept just as written.
        Find<QPlainTextEdit>(&dlg, 1007)->setPlainText("host:6881\nnode2");
        Find<QLineEdit>(&dlg, 1010)->setText(".rar|.avi");
        if (round == 0) AddSite(dlg, "new.example", "you", "s3cret", "3", "12");
        Find<QPushButton>(&dlg, 1)->click();
        EXPECT_EQ(Find<QPlainTextEdit>(&dlg, 1006)->toPlainText(),
                  QStringLiteral("http://a/announce|http://b/announce"));
        EXPECT_FALSE(dlg.isVisible()) << "submit closes the dialog";
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Messages(), (QStringList{"提交成功，设置将在软件重新启动后生效！",
                                       "提交成功，设置将在软件重新启动后生效！"}));
    // In the stored row, column 0 holds the torrent folder, 3 the trackers, 4 the nodes, 5 the
    // trigger types and 6 the "|"-joined site records.
    const TextRowList rows = Rows(kGlobalsetTable);
    ASSERT_EQ(rows.size(), 1) << "submitting twice keeps one row";
    const TextRow& row = rows.at(0);
    EXPECT_EQ(row.at(0), QStringLiteral("/t1"));
    EXPECT_EQ(row.at(3), QStringLiteral("http://a/announce|http://b/announce"));
    EXPECT_EQ(row.at(4), QStringLiteral("host:6881|node2"));
    EXPECT_EQ(row.at(5), QStringLiteral(".rar|.avi"));
    // Only the first round added the new site; the second round reopened with the start-up list.
    const QStringList records = row.at(6).split(QLatin1Char('|'));
    ASSERT_EQ(records.size(), 1);
    const QStringList fields = Fields(records.at(0));
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields.at(0), QStringLiteral("old.example"));
    EXPECT_TRUE(fields.at(2).startsWith(kProtectedMarker)) << "an old plain password is protected now";
    EXPECT_EQ(UnprotectPassword(fields.at(2)), QStringLiteral("plain"));
    EXPECT_FALSE(row.at(6).contains(QStringLiteral("plain")));
}

TEST_F(GlobalSettingsDialogTest, FirstSubmitStoresTheAddedSiteProtected) {
    GlobalSettingsDialog dlg(Context());
    dlg.show();
    AddSite(dlg, "a.example", "me", "pw1", "2", "5");
    AddSite(dlg, "b.example", "me", "pw2", "3", "6");
    Find<QPushButton>(&dlg, 1)->click();
    const QString stored = Rows(kGlobalsetTable).value(0).value(6);
    const QStringList records = stored.split(QLatin1Char('|'));
    ASSERT_EQ(records.size(), 2);
    // Each password is stored protected (the protected text is random, so a short password may
    // turn up inside it by chance: the fields are compared, not searched).
    for (const QString& record : records) EXPECT_TRUE(Fields(record).at(2).startsWith(kProtectedMarker));
    EXPECT_EQ(UnprotectPassword(Fields(records.at(0)).at(2)), QStringLiteral("pw1"));
    EXPECT_EQ(UnprotectPassword(Fields(records.at(1)).at(2)), QStringLiteral("pw2"));
}

TEST_F(GlobalSettingsDialogTest, LeavingTheTorrentFolderCreatesItAndItsDownBackFolder) {
    GlobalSettingsDialog dlg(Context());
    dlg.show();
    // The dialog is made active so that setFocus really moves focus; the folders are created when
    // a field loses focus, not while typing.
    QApplication::setActiveWindow(&dlg);
    const QString folder = sandbox.File(QStringLiteral("Torrents"));
    Find<QLineEdit>(&dlg, 1002)->setFocus();
    // Even with the trailing slashes, leaving the field must create the folder itself and its
    // DownBack subfolder.
    Find<QLineEdit>(&dlg, 1002)->setText(folder + QStringLiteral("//"));
    Find<QLineEdit>(&dlg, 1003)->setFocus();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/DownBack")).isDir());

    // Leaving the copy-to field 1003 creates that folder as well.
    const QString bt = sandbox.File(QStringLiteral("bt"));
    Find<QLineEdit>(&dlg, 1003)->setText(bt);
    Find<QLineEdit>(&dlg, 1008)->setFocus();
    EXPECT_TRUE(QFileInfo(bt).isDir());
}

TEST_F(GlobalSettingsDialogTest, CancelWritesNothing) {
    GlobalSettingsDialog dlg(Context());
    dlg.show();
    // Button 2 cancels: the dialog ends rejected and the settings table stays empty.
    Find<QPushButton>(&dlg, 2)->click();
    EXPECT_TRUE(Rows(kGlobalsetTable).isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}
