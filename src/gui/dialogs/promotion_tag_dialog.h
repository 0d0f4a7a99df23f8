#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class PromotionTagDialog;
}

// The promotion tag: appended in brackets to the folders made for a release. OK stores it in
// memory (the settings store writes it at exit); cancel leaves it.
class PromotionTagDialog : public QDialog {
    Q_OBJECT
public:
    explicit PromotionTagDialog(QWidget* parent = nullptr);
    ~PromotionTagDialog() override;

    void accept() override;

private:
    std::unique_ptr<Ui::PromotionTagDialog> ui_;
};
