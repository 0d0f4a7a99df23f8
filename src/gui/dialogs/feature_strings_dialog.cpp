#include "gui/dialogs/feature_strings_dialog.h"

#include "config/settings_validation.h"

#include "data/table_names.h"
#include "gui/dialogs/dialog_entry_points.h"
#include "gui/dialogs/sortable_list.h"
#include "support/message_box.h"
#include "ui_feature_strings_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QValidator>

namespace {
const QString kErrorCaption = QStringLiteral("错误");

// Feature strings are matched against lower-cased names, so the edit takes lower case only,
// whether typed or pasted.
class LowerCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toLower();
        return Acceptable;
    }
};
}  // namespace

FeatureStringsDialog::FeatureStringsDialog(QWidget* parent)
    : GridDialog(136, parent), ui_(std::make_unique<Ui::FeatureStringsDialog>()) {
    ui_->setupUi(this);
    tableName = kIntroductionTable;
    ui_->featureList->SetListOptions(0, 0);
    BindList(ui_->featureList);
    ui_->featureEdit->setValidator(new LowerCaseValidator(ui_->featureEdit));
    chooseFile_ = [](QWidget* owner, const QString& filter) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
    };

    connect(ui_->submitButton, &QPushButton::clicked, this, &FeatureStringsDialog::OnSubmit);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->browseButton, &QPushButton::clicked, this, &FeatureStringsDialog::OnBrowse);
}

FeatureStringsDialog::~FeatureStringsDialog() = default;

int FeatureStringsDialog::OnInitDialog() {
    keyColumns = {0};
    inputControls = {ui_->featureEdit, ui_->pathEdit};
    columnWidths = {180, 220};
    SetupGrid();
    LoadGridRows();
    return 1;
}

void FeatureStringsDialog::OnBrowse() {
    const QString chosen =
        chooseFile_(this, QStringLiteral("配置文件 (*.ini);;所有文件 (*)"));
    if (!chosen.isEmpty()) ui_->pathEdit->setText(QDir::toNativeSeparators(chosen));
}

void FeatureStringsDialog::OnSubmit() {
    // The rules the web console applies too, with the same words.
    const ValidationResult valid =
        ValidateFeatureString(ui_->featureEdit->text(), ui_->pathEdit->text(),
                              [](const QString& path) { return QFileInfo::exists(path); });
    if (!valid.ok) {
        ShowMessage(valid.message, kErrorCaption);
        return;
    }
    // A feature string already listed (any case) is not added again: the inputs then replace
    // the row selected in the list.
    if (SubmitInputs(QList<int>{0}, QString(), 0) == 0) SubmitInputs(std::nullopt, QString(), 1);
}

int RunFeatureStringsDialog(QWidget* parent, const DialogContext& context) {
    FeatureStringsDialog dlg(parent);
    const int result = dlg.exec();
    // Rows may have been added or deleted.
    if (context.settingsChanged) context.settingsChanged();
    return result;
}
