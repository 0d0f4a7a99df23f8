/*
 * Builds the about box from its form after setting up dialog resources and runs it modally; OK
 * accepts, and RunAboutDialog returns exec's result.
 */
#include "gui/dialogs/about_dialog.h"

#include "gui/dialogs/dialog_entry_points.h"
#include "gui/dialogs/dialog_resources.h"
#include "ui_about_dialog.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutDialog>()) {
    InitDialogResources();
    ui_->setupUi(this);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

AboutDialog::~AboutDialog() = default;

int RunAboutDialog(QWidget* parent) {
    AboutDialog dlg(parent);
    return dlg.exec();
}
