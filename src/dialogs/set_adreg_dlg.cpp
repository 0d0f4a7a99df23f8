/*
 * Edits the promotion tag in g_promoTag: the edit starts with the current value, OK stores the
 * trimmed text and closes, and cancel closes without change.
 */
#include "dialogs/set_adreg_dlg.h"

#include "app/run_settings.h"
#include "dialogs/dialog_entry_points.h"
#include "ui_set_adreg_dlg.h"

CSetADREGDlg::CSetADREGDlg(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CSetADREGDlg>()) {
    ui_->setupUi(this);
    ui_->c1000->setText(g_promoTag.Get());
    connect(ui_->c1, &QPushButton::clicked, this, &CSetADREGDlg::accept);
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::reject);
}

CSetADREGDlg::~CSetADREGDlg() = default;

void CSetADREGDlg::accept() {
    // The tag is stored before QDialog::accept, so it is in place when exec returns.
    g_promoTag.Set(ui_->c1000->text().trimmed());
    QDialog::accept();
}

int RunSetADREGDlg(QWidget* parent) {
    CSetADREGDlg dlg(parent);
    return dlg.exec();
}
