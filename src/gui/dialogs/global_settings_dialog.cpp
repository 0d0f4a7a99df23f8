/*
 * Edits the single Globalset row. OnInitDialog fills the edits and the site combo from the
 * settings snapshot in context_.config, and OnSubmit joins them back into column values and saves
 * the whole row. Each site's full record is kept as the combo item's data behind masked item text,
 * so SiteRecords and OnSubmit read that data. A password that cannot be protected stops an add, or
 * stops the save.
 */
#include "gui/dialogs/global_settings_dialog.h"

#include "config/settings_validation.h"

#include "data/database.h"
#include "data/password_protection.h"
#include "data/table_names.h"
#include "gui/dialogs/browse_for_folder.h"
#include "gui/dialogs/create_missing_folder.h"
#include "gui/dialogs/dialog_entry_points.h"
#include "gui/dialogs/focus_out.h"
#include "gui/dialogs/site_record_text.h"
#include "support/code_page.h"
#include "support/message_box.h"
#include "ui_global_settings_dialog.h"

#include <QApplication>

namespace {
const QString kErrorCaption = QStringLiteral("错误");

// Strips every trailing occurrence, not just one: "a||" becomes "a".
QString RemoveTrailing(QString text, QChar c) {
    while (text.endsWith(c)) text.chop(1);
    return text;
}

// One item per line, joined with "|" after each, the trailing "|" removed.
QString JoinLines(const QString& text) {
    QString joined;
    // Splitting on line feeds and removing carriage returns accepts both CRLF and LF: "a\r\nb\n"
    // gives "a|b||", then "a|b". An empty middle line stays as an empty item, so "a\n\nb" gives
    // "a||b".
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        joined += line + QLatin1Char('|');
    }
    return RemoveTrailing(joined, QLatin1Char('|'));
}

// Builds the display form that JoinLines reverses: {"x","y"} becomes "x\r\ny\r\n", the trailing
// breaks are chopped to "x\r\ny", and then the CRLF becomes a bare line feed.
QString LinesOf(const QStringList& items) {
    QString text;
    for (const QString& item : items) text += item + QStringLiteral("\r\n");
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // The edit keeps bare line feeds; the stored form never sees them (JoinLines).
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
}  // namespace

// The constructor only wires signals. The values are filled in OnInitDialog, which runs at exec or
// first show, so context_.config is read then.
GlobalSettingsDialog::GlobalSettingsDialog(const DialogContext& context, QWidget* parent)
    : GridDialog(131, parent), ui_(std::make_unique<Ui::GlobalSettingsDialog>()), context_(context) {
    ui_->setupUi(this);
    languageSection = QStringLiteral("GlobalSetdlg");
    tableName = kGlobalsetTable;
    setWindowIcon(QApplication::windowIcon());
    backgroundColour = QColor(200, 250, 108);  // kept, though this dialog is drawn in the standard colours

    connect(ui_->submitButton, &QPushButton::clicked, this, &GlobalSettingsDialog::OnSubmit);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->browseTorrentFolderButton, &QPushButton::clicked, this,
            [this] { Browse(ui_->torrentFolderEdit); });
    connect(ui_->browseBtFolderButton, &QPushButton::clicked, this,
            [this] { Browse(ui_->btFolderEdit); });
    connect(ui_->browsePromoFolderButton, &QPushButton::clicked, this,
            [this] { Browse(ui_->promoFolderEdit); });
    connect(ui_->addSiteButton, &QPushButton::clicked, this, &GlobalSettingsDialog::OnAddSite);
    connect(ui_->deleteSiteButton, &QPushButton::clicked, this,
            &GlobalSettingsDialog::OnDeleteSite);
    // Leaving the BT folder edit creates that folder if it is absent; leaving the torrent folder
    // edit also creates its DownBack subfolder.
    OnFocusOut(ui_->btFolderEdit, [this] { CreateMissingFolder(ui_->btFolderEdit->text()); });
    OnFocusOut(ui_->torrentFolderEdit, [this] { OnTorrentFolderLeft(); });
}

GlobalSettingsDialog::~GlobalSettingsDialog() = default;

int GlobalSettingsDialog::OnInitDialog() {
    GridDialog::OnInitDialog();
    keyColumns = {0};
    // OnRowChanged fills input i from list column i, so this order follows the columns.
    inputControls = {ui_->torrentFolderEdit, ui_->btFolderEdit, ui_->promoFolderEdit,
                     ui_->trackersEdit,      ui_->nodesEdit,    ui_->triggerTypesEdit,
                     ui_->siteCombo};
    const RunConfigPtr config = context_.config.Get();
    ui_->torrentFolderEdit->setText(config->torrentDir);
    ui_->btFolderEdit->setText(config->copyToDir);
    ui_->promoFolderEdit->setText(config->promoDir);
    ui_->siteCombo->clear();
    for (const QString& record : config->siteRecords) {
        // Empty records are skipped; each item shows MaskedSiteRecord's text and carries the full
        // record as item data.
        if (!record.isEmpty()) ui_->siteCombo->addItem(MaskedSiteRecord(record), record);
    }
    ui_->siteCombo->setCurrentIndex(ui_->siteCombo->count() > 0 ? 0 : -1);
    ui_->trackersEdit->setPlainText(LinesOf(config->trackers));
    QStringList nodes;
    // Each node is shown as host:port, one per line; the host goes through FromCodePage first.
    for (const DhtNode& node : config->dhtNodes)
        nodes.append(QStringLiteral("%1:%2").arg(FromCodePage(node.host)).arg(node.port));
    ui_->nodesEdit->setPlainText(LinesOf(nodes));
    QString types;
    for (const QString& type : config->triggerTypes) types += type + QLatin1Char('|');
    ui_->triggerTypesEdit->setText(RemoveTrailing(types, QLatin1Char('|')));
    SetupGrid();
    LoadGridRows();
    return 1;
}

// The edit is set to whatever BrowseForFolder leaves in folder, which starts out empty.
void GlobalSettingsDialog::Browse(QLineEdit* target) {
    QString folder;
    BrowseForFolder(folder, this);
    target->setText(folder);
}

void GlobalSettingsDialog::OnTorrentFolderLeft() {
    const QString folder = ui_->torrentFolderEdit->text();
    CreateMissingFolder(folder);
    // An empty field names no folder: no DownBack folder beside whatever the working folder is.
    if (folder.isEmpty()) return;
    // Trailing slashes are removed before appending, so "D:/t/" gives "D:/t/DownBack".
    CreateMissingFolder(RemoveTrailing(folder, QLatin1Char('/')) + QStringLiteral("/DownBack"));
}

void GlobalSettingsDialog::OnAddSite() {
    SiteFields site{ui_->domainEdit->text().trimmed(), ui_->accountEdit->text().trimmed(),
                    ui_->passwordEdit->text().trimmed(), ui_->siteTypeEdit->text().trimmed(),
                    ui_->boardIdEdit->text().trimmed()};
    // This runs before validation, so ValidateNewSite sees "0" rather than an empty board id.
    if (site.boardId.isEmpty()) site.boardId = QStringLiteral("0");
    // The rules the web console applies too, with the same words.
    const ValidationResult valid = ValidateNewSite(site, SiteRecords());
    if (!valid.ok) {
        ShowMessage(valid.message, kErrorCaption);
        return;
    }
    QString storedPassword;
    // An empty password stays empty in the record. A non-empty one whose protected form comes back
    // empty stops the add, so the password is never kept in the clear.
    if (!site.password.isEmpty()) {
        storedPassword = ProtectPassword(site.password);
        if (storedPassword.isEmpty()) {
            ShowMessage(kSitePasswordNotProtectedMessage, kErrorCaption);
            return;
        }
    }
    // For example, "d:a::t:0" is a site with no password: its protected-password field stays empty
    // between two colons.
    const QString record = QStringLiteral("%1:%2:%3:%4:%5")
                               .arg(site.domain, site.account, storedPassword, site.siteType, site.boardId);
    ui_->siteCombo->addItem(MaskedSiteRecord(record), record);
    ui_->siteCombo->setCurrentIndex(ui_->siteCombo->count() - 1);
    ui_->passwordEdit->clear();
}

void GlobalSettingsDialog::OnDeleteSite() {
    const int selected = ui_->siteCombo->currentIndex();
    if (selected >= 0) ui_->siteCombo->removeItem(selected);
    ui_->siteCombo->setCurrentIndex(ui_->siteCombo->count() > 0 ? 0 : -1);
}

QStringList GlobalSettingsDialog::SiteRecords() const {
    QStringList records;
    for (int i = 0; i < ui_->siteCombo->count(); ++i)
        records.append(ui_->siteCombo->itemData(i).toString());
    return records;
}

// Rewrites the two multi-line edits in "|"-joined form, collects six input values plus the joined
// sites, and overwrites the single table row. Whatever the outcome, the dialog closes after
// showing the result message.
void GlobalSettingsDialog::OnSubmit() {
    // The edits are rewritten before they are read, so values receives "a|b" and the edits show
    // that form until the dialog closes.
    ui_->trackersEdit->setPlainText(JoinLines(ui_->trackersEdit->toPlainText()));
    ui_->nodesEdit->setPlainText(JoinLines(ui_->nodesEdit->toPlainText()));
    QStringList values = {ui_->torrentFolderEdit->text(), ui_->btFolderEdit->text(),
                          ui_->promoFolderEdit->text(),   ui_->trackersEdit->toPlainText(),
                          ui_->nodesEdit->toPlainText(),  ui_->triggerTypesEdit->text()};
    QString sites;
    bool protectedAll = true;
    for (const QString& record : SiteRecords()) {
        QString stored;
        // The call comes first in the &&, so ProtectSiteRecord runs for every record even after a
        // failure, and a single failure leaves protectedAll false.
        protectedAll = ProtectSiteRecord(record, stored) && protectedAll;
        sites += stored + QLatin1Char('|');
    }
    // Line breaks are stripped so that the joined site list forms one column value.
    sites = RemoveTrailing(sites, QLatin1Char('|'));
    sites.remove(QLatin1Char('\r'));
    sites.remove(QLatin1Char('\n'));
    values.append(sites);

    const FieldPairList pairs = MakeFieldPairs(columnNames, values);
    const FieldPairList everyRow;  // the table holds one row: it is overwritten, or inserted
    // A password that could not be protected is not written in the clear.
    const int saved = protectedAll && !pairs.isEmpty()
                          ? SaveRecord(pairs, kGlobalsetTable, &everyRow, 0)
                          : 0;
    // settingsChanged fires only when SaveRecord returned 1. A skipped save, because of an
    // unprotected password or no pairs, counts as a failure.
    if (saved == 1 && context_.settingsChanged) context_.settingsChanged();
    ShowMessage(saved == 1 ? QStringLiteral("提交成功，设置将在软件重新启动后生效！")
                           : QStringLiteral("提交失败！"));
    accept();
}

int RunGlobalSettingsDialog(QWidget* parent, const DialogContext& context) {
    GlobalSettingsDialog dlg(context, parent);
    return dlg.exec();
}
