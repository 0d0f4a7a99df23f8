#pragma once

#include "dialogs/base_data_dlg.h"

#include <functional>
#include <memory>

namespace Ui {
class CSetFeature2IniPath;
}

// The feature strings (table introduction): a release whose lower-cased name holds every "|" part
// of a feature string takes the post settings file named beside it. Loaded at the next start.
class CSetFeature2IniPath : public CBaseDataDlg {
    Q_OBJECT
public:
    // Chooses a file to open with the given filter; empty for a cancel. Tests put an answer here.
    using FileChooser = std::function<QString(QWidget* owner, const QString& filter)>;

    explicit CSetFeature2IniPath(QWidget* parent = nullptr);
    ~CSetFeature2IniPath() override;

    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    void OnSubmit();
    void OnBrowse();

protected:
    // No language texts: this dialog keeps its built-in ones.
    int OnInitDialog() override;

private:
    std::unique_ptr<Ui::CSetFeature2IniPath> ui_;
    FileChooser chooseFile_;
};
