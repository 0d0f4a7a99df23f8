/*
 * Lists table PostLog with tickable rows and publishes the ticked rows that are not yet published.
 * OnInitDialog loads the rows once and keeps them in fullRows_. The two radio buttons refill the
 * list from that copy, and a delete shrinks the copy. The interval edit writes g_publishInterval
 * when it loses focus. Publishing goes through publish_, which the constructor sets to call
 * PublishRecord.
 */
#include "dialogs/view_post_log.h"

#include "app/run_settings.h"
#include "data/database.h"
#include "data/table_names.h"
#include "dialogs/dialog_entry_points.h"
#include "dialogs/focus_out.h"
#include "dialogs/my_sort_list_ctrl.h"
#include "publish/publish_record.h"
#include "support/leading_int.h"
#include "ui_view_post_log.h"

namespace {
// The text a published row holds in its published column; any other text counts as unpublished.
const QString kPublished = QStringLiteral("1");
// Positions of the list's columns; the six widths set in OnInitDialog follow the same order.
constexpr int kTorrentPath = 0;
constexpr int kFilePath = 1;
constexpr int kPublishedColumn = 2;
constexpr int kOrderColumn = 3;
constexpr int kBoardId = 4;
constexpr int kSite = 5;
}  // namespace

CViewPostLog::CViewPostLog(QWidget* parent)
    : CBaseDataDlg(132, parent), ui_(std::make_unique<Ui::CViewPostLog>()) {
    ui_->setupUi(this);
    tableName = kPostLogTable;
    languageSection = QStringLiteral("ViewPostLogDlg");
    ui_->c1001->SetListOptions(1, 134);
    backgroundColour = QColor(111, 139, 52);
    WireBackgroundFill(true);
    WireControlColours(true);
    BindList(ui_->c1001);
    WireRowMenu();
    publish_ = [](const QString& contentPath, const QString& torrentPath, int boardId,
                  const _WebInf& site) {
        return PublishRecord(contentPath, torrentPath, boardId, site);
    };

    connect(ui_->c1, &QPushButton::clicked, this, &CViewPostLog::OnPublishTicked);
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->c1007, &QRadioButton::clicked, this, &CViewPostLog::OnShowPublished);
    connect(ui_->c1008, &QRadioButton::clicked, this, &CViewPostLog::OnShowUnpublished);
    connect(ui_->c1009, &QCheckBox::clicked, this, &CViewPostLog::OnTickAll);
    OnFocusOut(ui_->c1000, [this] { OnIntervalLeft(); });
}

CViewPostLog::~CViewPostLog() = default;

int CViewPostLog::OnInitDialog() {
    CBaseDataDlg::OnInitDialog();
    columnWidths = {200, 200, 20, 120, 50, 100};
    keyColumns = {kFilePath, kSite};
    SetupGrid();
    // The query is ordered by the heading of the fourth column, largest first.
    LoadQuery(QStringLiteral("select * from [%1] order by [%2] desc")
                  .arg(kPostLogTable, headings.value(kOrderColumn)),
              List(), 0, nullptr, QStringLiteral("CMySortListCtrl"), 0);
    // A copy of every loaded row, which the published and unpublished filters select from.
    fullRows_ = List()->GetRowStore();
    ui_->c1000->setText(QString::number(g_publishInterval.load()));
    return 1;
}

void CViewPostLog::ShowRows(bool published) {
    filteredRows_.clear();
    for (const TextRow& row : fullRows_) {
        // A row is kept when its flag matches the requested state; with published false, a row
        // holding 0 or empty text stays.
        if ((row.value(kPublishedColumn) == kPublished) == published) filteredRows_.append(row);
    }
    // Ticks stay with their positions, not with the rows now standing there.
    List()->SetRows(filteredRows_);
}

void CViewPostLog::OnShowPublished() { ShowRows(true); }

void CViewPostLog::OnShowUnpublished() { ShowRows(false); }

void CViewPostLog::OnTickAll() {
    const int state = ui_->c1009->isChecked() ? 1 : 0;
    // Only the rows currently listed are ticked or unticked.
    for (int row = 0; row < List()->GetItemCount(); ++row) List()->SetCheck(row, state);
}

// Applied when the edit loses focus, not on every keystroke.
void CViewPostLog::OnIntervalLeft() { g_publishInterval = LeadingInt(ui_->c1000->text()); }

void CViewPostLog::OnPublishTicked() {
    // One row after the other on this thread; the list keeps showing the old state until the
    // dialog is opened again.
    for (int row = 0; row < List()->GetItemCount(); ++row) {
        if (List()->GetCheck(row) != 1) continue;
        const QString torrentPath = List()->GetItemText(row, kTorrentPath);
        const QString filePath = List()->GetItemText(row, kFilePath);
        const QString published = List()->GetItemText(row, kPublishedColumn);
        const QString boardId = List()->GetItemText(row, kBoardId);
        const QString domain = List()->GetItemText(row, kSite);
        // Rows already published, and rows whose site is not in g_sites, are skipped without
        // notice.
        if (published == kPublished || !g_sites.Contains(domain)) continue;
        // The site's details are looked up in g_sites by the text of the site column.
        publish_(filePath, torrentPath, LeadingInt(boardId), g_sites.Value(domain));
    }
}

void CViewPostLog::OnCommand(int id) {
    CBaseDataDlg::OnCommand(id);
    // Under a filter the full copy shrinks to the rows still listed.
    if (id == kDeleteCommand) fullRows_ = List()->GetRowStore();
}

int RunViewPostLog(QWidget* parent) {
    CViewPostLog dlg(parent);
    return dlg.exec();
}
