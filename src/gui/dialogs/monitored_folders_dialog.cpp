/*
 * Edits the monitored folders table through the shared grid dialog. Five inputs map in order to
 * five columns, and the first column is the key. The constructor binds the list and wires the
 * buttons. OnInitDialog sets the columns, headings and input defaults, then builds the grid and
 * loads its rows. Submitting fills empty inputs with defaults, passes them to the grid and then
 * shows a success message; leaving the copy-to field hands its text to CreateMissingFolder.
 */
#include "gui/dialogs/monitored_folders_dialog.h"

#include "data/table_names.h"
#include "gui/dialogs/browse_for_folder.h"
#include "gui/dialogs/create_missing_folder.h"
#include "gui/dialogs/dialog_entry_points.h"
#include "gui/dialogs/focus_out.h"
#include "gui/dialogs/sortable_list.h"
#include "support/message_box.h"
#include "ui_monitored_folders_dialog.h"

MonitoredFoldersDialog::MonitoredFoldersDialog(const DialogContext& context, QWidget* parent)
    : GridDialog(129, parent), ui_(std::make_unique<Ui::MonitoredFoldersDialog>()), context_(context) {
    ui_->setupUi(this);
    tableName = kSeedDirInfTable;
    languageSection = QStringLiteral("adddir2monitordlg");
    // First argument 0: no check images for this list, so its rows have no ticks.
    ui_->folderList->SetListOptions(0, 1000);
    backgroundColour = QColor(200, 200, 108);
    WireBackgroundFill(true);
    WireControlColours(true);
    BindList(ui_->folderList);
    WireRowMenu();

    connect(ui_->submitButton, &QPushButton::clicked, this, &MonitoredFoldersDialog::OnSubmit);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->browseFolderButton, &QPushButton::clicked, this,
            &MonitoredFoldersDialog::OnBrowseFolder);
    connect(ui_->browseCopyToButton, &QPushButton::clicked, this,
            &MonitoredFoldersDialog::OnBrowseCopyTo);
    OnFocusOut(ui_->copyToEdit, [this] { CreateMissingFolder(ui_->copyToEdit->text()); });
}

MonitoredFoldersDialog::~MonitoredFoldersDialog() = default;

int MonitoredFoldersDialog::OnInitDialog() {
    GridDialog::OnInitDialog();
    keyColumns = {0};
    // Same order as the headings and column widths: input i fills column i.
    inputControls = {ui_->folderEdit, ui_->copyToEdit, ui_->filterEdit, ui_->boardIdEdit,
                     ui_->copyModeEdit};
    headings = {QStringLiteral("待监控文件夹"), QStringLiteral("拷贝另存路径"),
                QStringLiteral("过滤字符"), QStringLiteral("自动上传CID"),
                QStringLiteral("复制另存模式")};
    columnWidths = {250, 250, 120, 100, 100};
    // After the language texts, which fill the inputs too.
    ui_->boardIdEdit->setText(QStringLiteral("2"));
    ui_->copyModeEdit->setText(QStringLiteral("0"));
    // The copy-to default comes from the current config snapshot.
    ui_->copyToEdit->setText(context_.config.Get()->copyToDir);
    ui_->filterEdit->setText(QStringLiteral("sample"));
    // The grid is built from the values set above before any row is loaded.
    SetupGrid();
    LoadGridRows();
    return 1;
}

void MonitoredFoldersDialog::OnSubmit() {
    // Only a field with no characters at all takes its default; spaces reach the empty check.
    const std::pair<QLineEdit*, QString> defaults[] = {
        {ui_->folderEdit, QStringLiteral("c:\\httpd")}, {ui_->copyToEdit, context_.config.Get()->copyToDir},
        {ui_->filterEdit, QStringLiteral("无")},        {ui_->boardIdEdit, QStringLiteral("123")},
        {ui_->copyModeEdit, QStringLiteral("0")},
    };
    for (const auto& [edit, value] : defaults) {
        // isEmpty tests for no characters at all, so a field holding only spaces keeps them.
        if (edit->text().isEmpty()) edit->setText(value);
    }
    // A folder already listed (any letter case) is not added again: the inputs then change the
    // row selected in the list.
    if (SubmitInputs(QList<int>{0}, QString(), 0) == 0) SubmitInputs(std::nullopt, QString(), 1);
    // Shown whatever the two calls returned.
    ShowMessage(QStringLiteral("提交成功，设置将在软件重新启动后生效！"));
}

void MonitoredFoldersDialog::OnBrowseFolder() {
    QString folder;
    BrowseForFolder(folder, this);
    // folder starts empty, so the edit takes whatever BrowseForFolder leaves in it.
    ui_->folderEdit->setText(folder);
}

void MonitoredFoldersDialog::OnBrowseCopyTo() {
    QString folder;
    BrowseForFolder(folder, this);
    ui_->copyToEdit->setText(folder);
}

int RunMonitoredFoldersDialog(QWidget* parent, const DialogContext& context) {
    MonitoredFoldersDialog dlg(context, parent);
    const int result = dlg.exec();
    // Rows may have been added, changed or deleted.
    if (context.settingsChanged) context.settingsChanged();
    return result;
}
