/*
 * Shows the current promotion tag in a line edit and writes the edited text back to the shared
 * Options only when OK is pressed.
 */
#include "gui/dialogs/promotion_tag_dialog.h"

#include "gui/dialogs/dialog_entry_points.h"
#include "ui_promotion_tag_dialog.h"

PromotionTagDialog::PromotionTagDialog(Options& options, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PromotionTagDialog>()), options_(options) {
    ui_->setupUi(this);
    ui_->tagEdit->setText(options_.PromoTag());
    connect(ui_->okButton, &QPushButton::clicked, this, &PromotionTagDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

PromotionTagDialog::~PromotionTagDialog() = default;

void PromotionTagDialog::accept() {
    // Surrounding spaces are trimmed first, so an entry of only spaces stores an empty tag.
    options_.SetPromoTag(ui_->tagEdit->text().trimmed());
    QDialog::accept();
}

int RunPromotionTagDialog(QWidget* parent, const DialogContext& context) {
    PromotionTagDialog dlg(context.options, parent);
    return dlg.exec();
}
