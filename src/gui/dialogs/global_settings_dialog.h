#pragma once

#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/grid_dialog.h"

#include <memory>

namespace Ui {
class GlobalSettingsDialog;
}

// The global settings (the one row of table Globalset): working folders, trackers, DHT nodes,
// trigger types and the publishing sites. It shows the settings in force and writes the whole
// row on submit; work that starts later takes them, the watchers after a restart.
class GlobalSettingsDialog : public GridDialog {
    Q_OBJECT
public:
    explicit GlobalSettingsDialog(const DialogContext& context, QWidget* parent = nullptr);
    ~GlobalSettingsDialog() override;

    void OnSubmit();
    void OnAddSite();
    void OnDeleteSite();
    // The full records behind the site list, in list order.
    QStringList SiteRecords() const;

protected:
    int OnInitDialog() override;

private:
    void Browse(class QLineEdit* target);
    void OnTorrentFolderLeft();

    std::unique_ptr<Ui::GlobalSettingsDialog> ui_;
    DialogContext context_;
};
