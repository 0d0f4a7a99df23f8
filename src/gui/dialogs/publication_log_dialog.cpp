/*
 * Shows the publication log newest first in a grid with ticks, and lets the user filter it, tick
 * rows and publish the ticked ones by hand. OnInitDialog loads every row once and keeps a full
 * copy in fullRows_. The two filter radios rebuild the list from that copy, and a delete refreshes
 * the copy from the list. Publishing reads the listed rows and hands each eligible one to the
 * context's publish callback. The interval field writes its leading number to the shared options
 * when it loses the focus.
 */
#include "gui/dialogs/publication_log_dialog.h"

#include "data/database.h"
#include "data/table_names.h"
#include "gui/dialogs/dialog_entry_points.h"
#include "gui/dialogs/focus_out.h"
#include "gui/dialogs/sortable_list.h"
#include "support/leading_int.h"
#include "ui_publication_log_dialog.h"

namespace {
// The published-column text that marks a row as published; any other text counts as unpublished.
const QString kPublished = QStringLiteral("1");
// Column positions, used both to read cells and to name the key columns.
constexpr int kTorrentPath = 0;
constexpr int kFilePath = 1;
constexpr int kPublishedColumn = 2;
constexpr int kOrderColumn = 3;
constexpr int kBoardId = 4;
constexpr int kSite = 5;
}  // namespace

PublicationLogDialog::PublicationLogDialog(const DialogContext& context, QWidget* parent)
    : GridDialog(132, parent), ui_(std::make_unique<Ui::PublicationLogDialog>()), context_(context) {
    ui_->setupUi(this);
    tableName = kPostLogTable;
    languageSection = QStringLiteral("ViewPostLogDlg");
    // First argument 1: check images on, so a click on the first column's image toggles its tick.
    ui_->logList->SetListOptions(1, 134);
    backgroundColour = QColor(111, 139, 52);
    WireBackgroundFill(true);
    WireControlColours(true);
    BindList(ui_->logList);
    WireRowMenu();
    connect(ui_->publishTickedButton, &QPushButton::clicked, this,
            &PublicationLogDialog::OnPublishTicked);
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->showPublishedRadio, &QRadioButton::clicked, this,
            &PublicationLogDialog::OnShowPublished);
    connect(ui_->showUnpublishedRadio, &QRadioButton::clicked, this,
            &PublicationLogDialog::OnShowUnpublished);
    connect(ui_->tickAllCheck, &QCheckBox::clicked, this, &PublicationLogDialog::OnTickAll);
    OnFocusOut(ui_->intervalEdit, [this] { OnIntervalLeft(); });
}

PublicationLogDialog::~PublicationLogDialog() = default;

int PublicationLogDialog::OnInitDialog() {
    GridDialog::OnInitDialog();
    columnWidths = {200, 200, 20, 120, 50, 100};
    // A row is identified by its file path and its site together.
    keyColumns = {kFilePath, kSite};
    SetupGrid();
    QueryResult newestFirst = RunSelect(QStringLiteral("select * from [%1] order by [%2] desc")
                                            .arg(kPostLogTable, headings.value(kOrderColumn)));
    // When the select fails, no rows are loaded, and the copy below holds whatever the list had.
    if (newestFirst.ok) List()->LoadRows(std::move(newestFirst.rows));
    // Both filters draw from this copy, not from the list.
    fullRows_ = List()->GetRowStore();
    ui_->intervalEdit->setText(QString::number(context_.options.publishInterval.load()));
    return 1;
}

void PublicationLogDialog::ShowRows(bool published) {
    filteredRows_.clear();
    for (const TextRow& row : fullRows_) {
        // Compares being published with the wanted flag: with published false, rows whose column
        // reads "0" or is empty are kept.
        if ((row.value(kPublishedColumn) == kPublished) == published) filteredRows_.append(row);
    }
    // Ticks stay with their positions, not with the rows now standing there.
    List()->SetRows(filteredRows_);
}

void PublicationLogDialog::OnShowPublished() { ShowRows(true); }

void PublicationLogDialog::OnShowUnpublished() { ShowRows(false); }

void PublicationLogDialog::OnTickAll() {
    // Ticks every listed row or none, following the box.
    const int state = ui_->tickAllCheck->isChecked() ? 1 : 0;
    for (int row = 0; row < List()->GetItemCount(); ++row) List()->SetCheck(row, state);
}

void PublicationLogDialog::OnIntervalLeft() {
    context_.options.publishInterval = LeadingInt(ui_->intervalEdit->text());
}

void PublicationLogDialog::OnPublishTicked() {
    // One row after the other on this thread; the list keeps showing the old state until the
    // dialog is opened again.
    const RunConfigPtr config = context_.config.Get();
    for (int row = 0; row < List()->GetItemCount(); ++row) {
        if (List()->GetCheck(row) != 1) continue;
        const QString torrentPath = List()->GetItemText(row, kTorrentPath);
        const QString filePath = List()->GetItemText(row, kFilePath);
        const QString published = List()->GetItemText(row, kPublishedColumn);
        const QString boardId = List()->GetItemText(row, kBoardId);
        const QString domain = List()->GetItemText(row, kSite);
        // Skipped: rows already published, rows whose site is not in the configured sites, and
        // every row when no publish callback is set.
        if (published == kPublished || !config->sites.Contains(domain) || !context_.publish) continue;
        // Only the leading number of the board id cell is passed.
        context_.publish(filePath, torrentPath, LeadingInt(boardId), config->sites.Value(domain));
    }
}

void PublicationLogDialog::OnCommand(int id) {
    GridDialog::OnCommand(id);
    // Under a filter the full copy shrinks to the rows still listed.
    if (id == kDeleteCommand) fullRows_ = List()->GetRowStore();
}

int RunPublicationLogDialog(QWidget* parent, const DialogContext& context) {
    PublicationLogDialog dlg(context, parent);
    return dlg.exec();
}
