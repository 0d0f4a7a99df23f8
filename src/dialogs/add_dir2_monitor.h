#pragma once

#include "dialogs/base_data_dlg.h"

#include <memory>

namespace Ui {
class CAddDir2Monitor;
}

// The monitored folders (table SeedDirInf): folder, copy-to path, filters, board id, copy mode.
// The watcher reads the table when monitoring starts, so changes apply after a restart.
class CAddDir2Monitor : public CBaseDataDlg {
    Q_OBJECT
public:
    explicit CAddDir2Monitor(QWidget* parent = nullptr);
    ~CAddDir2Monitor() override;

    void OnSubmit();
    void OnBrowseFolder();  // 1003
    void OnBrowseCopyTo();  // 1004

protected:
    int OnInitDialog() override;

private:
    std::unique_ptr<Ui::CAddDir2Monitor> ui_;
};
