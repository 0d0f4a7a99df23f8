#include "gui/dialogs/promotion_tag_dialog.h"

#include "config/run_settings.h"
#include "gui/dialogs/dialog_entry_points.h"
#include "ui_promotion_tag_dialog.h"

PromotionTagDialog::PromotionTagDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PromotionTagDialog>()) {
    ui_->setupUi(this);
    ui_->tagEdit->setText(g_promoTag.Get());
    connect(ui_->okButton, &QPushButton::clicked, this, &PromotionTagDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

PromotionTagDialog::~PromotionTagDialog() = default;

void PromotionTagDialog::accept() {
    g_promoTag.Set(ui_->tagEdit->text().trimmed());
    QDialog::accept();
}

int RunPromotionTagDialog(QWidget* parent) {
    PromotionTagDialog dlg(parent);
    return dlg.exec();
}
