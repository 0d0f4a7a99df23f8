#pragma once

#include "config/site_record.h"
#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/grid_dialog.h"

#include <functional>
#include <memory>

namespace Ui {
class PublicationLogDialog;
}

// The publication log (table PostLog), newest first: filters for published and unpublished rows,
// ticks, manual publishing of the ticked unpublished rows, deletion, and the publishing interval.
class PublicationLogDialog : public GridDialog {
    Q_OBJECT
public:
    explicit PublicationLogDialog(const DialogContext& context, QWidget* parent = nullptr);
    ~PublicationLogDialog() override;

    void OnShowPublished();
    void OnShowUnpublished();
    void OnTickAll();
    void OnIntervalLeft();  // the interval field loses the focus
    void OnPublishTicked();
    void OnCommand(int id) override;

    const TextRowList& FullRows() const { return fullRows_; }

protected:
    int OnInitDialog() override;

private:
    void ShowRows(bool published);

    std::unique_ptr<Ui::PublicationLogDialog> ui_;
    DialogContext context_;
    TextRowList fullRows_;
    TextRowList filteredRows_;
};
