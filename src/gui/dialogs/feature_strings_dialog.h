#pragma once

#include "gui/dialogs/grid_dialog.h"

#include <functional>
#include <memory>

namespace Ui {
class FeatureStringsDialog;
}

// The feature strings (table introduction): a release whose lower-cased name holds every "|" part
// of a feature string takes the post settings file named beside it. Loaded at the next start.
class FeatureStringsDialog : public GridDialog {
    Q_OBJECT
public:
    // Chooses a file to open with the given filter; empty for a cancel. Tests put an answer here.
    using FileChooser = std::function<QString(QWidget* owner, const QString& filter)>;

    explicit FeatureStringsDialog(QWidget* parent = nullptr);
    ~FeatureStringsDialog() override;

    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    void OnSubmit();
    void OnBrowse();

protected:
    // No language texts: this dialog keeps its built-in ones.
    int OnInitDialog() override;

private:
    std::unique_ptr<Ui::FeatureStringsDialog> ui_;
    FileChooser chooseFile_;
};
