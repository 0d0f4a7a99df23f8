/*
 * Builds the about box from its form after setting up dialog resources and runs it modally; OK
 * accepts, and RunAboutDlg returns exec's result.
 */
#include "dialogs/about_dlg.h"

#include "dialogs/dialog_entry_points.h"
#include "dialogs/dialog_resources.h"
#include "ui_about_dlg.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::CAboutDlg>()) {
    InitDialogResources();
    ui_->setupUi(this);
    connect(ui_->c1, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;

int RunAboutDlg(QWidget* parent) {
    CAboutDlg dlg(parent);
    return dlg.exec();
}
