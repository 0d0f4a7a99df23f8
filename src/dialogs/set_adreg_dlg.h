#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CSetADREGDlg;
}

// The promotion tag: appended in brackets to the folders made for a release. OK stores it in
// memory (the settings store writes it at exit); cancel leaves it.
class CSetADREGDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetADREGDlg(QWidget* parent = nullptr);
    ~CSetADREGDlg() override;

    void accept() override;

private:
    std::unique_ptr<Ui::CSetADREGDlg> ui_;
};
