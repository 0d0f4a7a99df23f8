#pragma once

#include "config/options.h"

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
    explicit PromotionTagDialog(Options& options, QWidget* parent = nullptr);
    ~PromotionTagDialog() override;

    void accept() override;

private:
    std::unique_ptr<Ui::PromotionTagDialog> ui_;
    Options& options_;
};
